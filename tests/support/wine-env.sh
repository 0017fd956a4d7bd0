# shellcheck shell=bash
# Wine as the project runs it: quiet, in a prefix the caller names, without
# the add-ons (Mono, Gecko) and menu entries that a new prefix would
# otherwise ask for or make, and with the memory layout fixed (see
# cmake/wine-fixed-layout). Sourced by cmake/wine-run, which runs every
# Windows test program, by the tests that run zoo.exe on a display and by
# the start-up benchmark. Sets WINE and WINESERVER and defines
# wine_prepare_prefix, wine_end_prefix and wine_documents_inside.

zoo_wine_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# scripts/build-qt-windows keeps copies of cmake/wine-run, this file and
# wine-fixed-layout side by side outside the checkout while Qt builds.
if [[ -x $zoo_wine_here/wine-fixed-layout ]]; then
  WINE=$zoo_wine_here/wine-fixed-layout
else
  WINE=$(cd "$zoo_wine_here/../../cmake" && pwd)/wine-fixed-layout
fi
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
