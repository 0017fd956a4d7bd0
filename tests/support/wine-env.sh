# shellcheck shell=bash
# Wine as the project runs it: quiet, in a prefix the caller names, without
# the add-ons (Mono, Gecko) and menu entries that a new prefix would
# otherwise ask for or make, and with the memory layout fixed (see
# cmake/wine-fixed-layout). Sourced by cmake/wine-run, which runs every
# Windows test program, by the tests that run zoo.exe on a display and by
# the start-up benchmark. Sets WINE and WINESERVER and defines
# wine_prepare_prefix, wine_end_prefix, wine_fresh_prefix, wine_unix_path and
# wine_documents_inside.

WINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/wine-fixed-layout
# The server of the prefix in WINEPREFIX, found where its programs find it.
WINESERVER=wine_server
wine_server() { "$WINE" --server "$@"; }
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# wine_prepare_prefix DIR [LOG]: uses DIR as the prefix, making it the first
# time, and starts Wine's background programs; Wine's own output is added to
# LOG (dropped unless given). Fails, and says so, when Wine does not start.
wine_prepare_prefix() {
  export WINEPREFIX=$1
  mkdir -p "$WINEPREFIX"
  local status=0
  "$WINE" wineboot --init >>"${2:-/dev/null}" 2>&1 || status=$?
  if ((status != 0)); then
    echo "Wine did not start in $1 (status $status)${2:+; see $2}" >&2
  fi
  return "$status"
}

# wine_end_prefix DIR: ends the Wine server of the prefix DIR with its
# programs, now rather than when it would time out.
wine_end_prefix() {
  [[ -d $1 ]] || return 0
  WINEPREFIX=$1 "$WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX=$1 "$WINESERVER" -w >/dev/null 2>&1 || true
}

# wine_documents_inside DOCUMENTS WORK: makes the prefix's Documents folder
# and fails (through program.sh's fail) unless it lies inside WORK. A new
# prefix links Documents to $HOME, where the program on Linux keeps the
# keeper's register: a script that writes a dannie.txt there must first give
# Wine a home of its own inside WORK.
wine_documents_inside() {
  mkdir -p "$1"
  [[ $(readlink -f "$1") == "$(readlink -f "$2")"/* ]] ||
    fail "Documents leads to $(readlink -f "$1"), outside $2:" \
      "a dannie.txt written there would overwrite the user's"
}

# wine_fresh_prefix WORK [LOG]: a new prefix WORK/prefix for a script that
# installs or runs the program as a user would, with a home of its own,
# WORK/home: a new prefix's Documents is a link to $HOME, where the program
# on Linux keeps the keeper's dannie.txt, which such a script must not
# overwrite. Makes the prefix (Wine's output added to LOG), waits until Wine
# has set it up and sets, from one start of Wine, wine_profile_windows,
# wine_program_data_windows and wine_program_files_windows (%USERPROFILE%,
# %ProgramData%, %ProgramW6432%), and wine_profile and wine_documents, the
# user's folders as Unix paths. Fails (program.sh's fail) when Wine does not
# start or Documents would lie outside WORK.
wine_fresh_prefix() {
  export HOME=$1/home
  unset XDG_CONFIG_HOME
  mkdir -p "$HOME"
  wine_prepare_prefix "$1/prefix" "${2:-}" || fail "Wine could not make the prefix in $1/prefix"
  "$WINESERVER" -w
  # shellcheck disable=SC2034 # for the caller
  IFS='|' read -r wine_profile_windows wine_program_data_windows wine_program_files_windows < <(
    "$WINE" cmd /c 'echo %USERPROFILE%^|%ProgramData%^|%ProgramW6432%' 2>/dev/null | tr -d '\r')
  wine_profile=$(wine_unix_path "$wine_profile_windows") ||
    fail "Wine names no user profile: '$wine_profile_windows'"
  wine_documents=$wine_profile/Documents
  wine_documents_inside "$wine_documents" "$1"
}

# wine_unix_path PATH: where the Windows path "C:\x\y" lies in the prefix
# WINEPREFIX, worked out without starting Wine. Fails on a path that names
# no drive.
wine_unix_path() {
  local path=$1
  if [[ $path != [A-Za-z]:\\* ]]; then
    echo "not a Windows path: '$path'" >&2
    return 1
  fi
  local drive=${path:0:1} rest=${path:3}
  printf '%s/dosdevices/%s:/%s\n' "$WINEPREFIX" "${drive,,}" "${rest//\\//}"
}
