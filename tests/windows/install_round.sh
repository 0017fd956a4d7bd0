#!/usr/bin/env bash
# Installs and uninstalls the Windows installer under Wine and checks what
# each step leaves behind:
#
#   tests/windows/install_round.sh [--start] INSTALLER SHORTCUT_INFO
#
# INSTALLER is zoo-register-VERSION-setup-x64.exe (the zoo_installer target),
# SHORTCUT_INFO the shortcut_info.exe that reads a shortcut through Windows
# (tests/windows). With --start the installed zoo.exe is also started once,
# on the X display (the test gets a virtual one, tests/support/with-display),
# in Documents as the Start-menu shortcut starts it: its window must appear,
# and F12 must end it with exit code 0.
#
# Two rounds run in a fresh Wine prefix of their own, removed at the end:
#   for the current user (/S): files in %LOCALAPPDATA%\Programs\zoo-register,
#     the shortcut in the user's Start menu, the uninstall key in HKCU; the
#     quiet uninstall command from that key must remove all of it and leave
#     the user's dannie.txt and dannie.txt.bak in Documents as they were;
#   for all users (/S /AllUsers; Wine runs as an administrator): files in
#     Program Files, the shortcut in the common Start menu, the key in HKLM;
#     the bare uninstaller (as a double-click starts it) must find that
#     install by itself, remove it, and keep a dannie.txt saved in the
#     program's own folder, and with it that folder.
# Making the prefix takes a minute or more, several on a busy machine.
set -euo pipefail

usage() { echo "usage: $0 [--start] INSTALLER SHORTCUT_INFO" >&2; exit 2; }
start=0
files=()
for argument in "$@"; do
  case $argument in
    --start) start=1 ;;
    -*) usage ;;
    *) files+=("$argument") ;;
  esac
done
((${#files[@]} == 2)) || usage
for file in "${files[@]}"; do
  [[ -f $file ]] || { echo "install_round: no such file: $file" >&2; exit 2; }
done
installer=$(cd "$(dirname "${files[0]}")" && pwd)/$(basename "${files[0]}")
shortcut_info=$(cd "$(dirname "${files[1]}")" && pwd)/$(basename "${files[1]}")
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The same quiet Wine as the other Windows scripts, in a prefix of its own.
source "$ROOT/tests/support/wine-env.sh"
source "$ROOT/tests/support/program.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zoo-install-round.XXXXXX")
if ((!start)); then
  unset DISPLAY WAYLAND_DISPLAY
fi

# Ends only this prefix's Wine server and its programs.
trap 'wine_end_prefix "$work/prefix"; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

on_failure() {
  if [[ -s $work/wine.log ]]; then
    echo "install_round: the last lines Wine printed:" >&2
    tail -n 20 "$work/wine.log" >&2
  fi
}
ok() { echo "ok: $*"; }

# Runs a Windows program and waits until every Wine process has ended, so
# that a program which starts another and returns (as an NSIS uninstaller
# does) has finished its work too. Returns the program's exit code.
run_and_wait() {
  local status=0
  "$WINE" "$@" >>"$work/wine.log" 2>&1 || status=$?
  "$WINESERVER" -w
  return "$status"
}

# "C:\x\y" to its place in the prefix, without starting Wine for it.
windows_to_unix() {
  wine_unix_path "$1" || fail "cannot find $1 in the prefix"
}

# Reads the shortcut FILE through Windows and sets shortcut_target,
# shortcut_arguments, shortcut_working_dir and shortcut_icon.
read_shortcut() {
  local info
  info=$("$WINE" "$shortcut_info" "Z:${1//\//\\}" 2>>"$work/wine.log") || return 1
  info=${info//$'\r'/}
  shortcut_target=$(sed -n 's/^target: //p' <<<"$info")
  shortcut_arguments=$(sed -n 's/^arguments: //p' <<<"$info")
  shortcut_working_dir=$(sed -n 's/^working-dir: //p' <<<"$info")
  shortcut_icon=$(sed -n 's/^icon: //p' <<<"$info")
}

UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\zoo-register'
SHORTCUT_NAME='База Зоопарк.lnk'
PROGRAM_FILES=(zoo.exe LICENSE.txt readme-ru.txt uninstall.exe)

# Exports a registry key to UTF-8 text ("name"="value" lines); fails when the
# key does not exist. reg query would print the Russian name as "?".
export_key() {
  local exported=$work/key.reg
  rm -f "$exported"
  "$WINE" reg export "$1" 'C:\key.reg' /y >>"$work/wine.log" 2>&1 || return 1
  mv "$WINEPREFIX/drive_c/key.reg" "$exported"
  iconv -f UTF-16LE -t UTF-8 "$exported" | tr -d '\r' | sed '1s/^\xef\xbb\xbf//'
}
key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }
# The .reg form of a string: backslashes and quotes escaped.
reg_string() { local s=${1//\\/\\\\}; printf '%s' "${s//\"/\\\"}"; }

check_key() {
  local key=$1 install_windows=$2 text name
  text=$(export_key "$key") || fail "no uninstall key $key"
  for name in DisplayName DisplayVersion Publisher DisplayIcon UninstallString \
              QuietUninstallString InstallLocation EstimatedSize NoModify NoRepair; do
    grep -q "^\"$name\"=" <<<"$text" || fail "$key has no value $name"
  done
  grep -qxF '"DisplayName"="База Зоопарк"' <<<"$text" || fail "$key: wrong DisplayName"
  # "Programs and Features" shows the publisher beside the name, in Russian.
  grep -qxF '"Publisher"="Разработчики «Базы Зоопарк»"' <<<"$text" || fail "$key: wrong Publisher"
  grep -qxF "\"InstallLocation\"=\"$(reg_string "$install_windows")\"" <<<"$text" ||
    fail "$key: InstallLocation is not $install_windows"
  grep -qxF "\"DisplayIcon\"=\"$(reg_string "$install_windows\\zoo.exe,0")\"" <<<"$text" ||
    fail "$key: DisplayIcon does not name the installed zoo.exe"
  grep -qxF '"NoModify"=dword:00000001' <<<"$text" || fail "$key: NoModify is not 1"
  grep -qxF '"NoRepair"=dword:00000001' <<<"$text" || fail "$key: NoRepair is not 1"
  grep -q '^"EstimatedSize"=dword:0*[1-9a-f]' <<<"$text" || fail "$key: EstimatedSize is 0"
  quiet_uninstall=$(sed -n 's/^"QuietUninstallString"="\(.*\)"$/\1/p' <<<"$text")
  quiet_uninstall=${quiet_uninstall//\\\"/\"}
  quiet_uninstall=${quiet_uninstall//\\\\/\\}
  ok "uninstall key $key holds the install's name, folder and uninstall commands"
}

# Runs the installer with ARGUMENTS and checks that it installed into
# INSTALL_WINDOWS, made SHORTCUT starting in WORKING_DIR and wrote the key
# under HIVE, not under OTHER_HIVE.
install_and_check() {
  local arguments=$1 install_windows=$2 shortcut=$3 working_dir=$4 hive=$5 other_hive=$6
  echo "== installing: $(basename "$installer") $arguments"
  # shellcheck disable=SC2086 # the arguments are words
  run_and_wait "$installer" $arguments || fail "the installer ended with exit code $?"
  local install file
  install=$(windows_to_unix "$install_windows")
  for file in "${PROGRAM_FILES[@]}"; do
    [[ -f $install/$file ]] || fail "$file is not in $install_windows"
  done
  ok "zoo.exe, LICENSE.txt, readme-ru.txt and uninstall.exe are in $install_windows"
  [[ -f $shortcut ]] || fail "no Start-menu shortcut $shortcut"
  read_shortcut "$shortcut" || fail "Windows cannot read the shortcut $shortcut"
  [[ ${shortcut_target,,} == "${install_windows,,}\\zoo.exe" ]] ||
    fail "the shortcut starts '$shortcut_target', not $install_windows\\zoo.exe"
  [[ -z $shortcut_arguments ]] || fail "the shortcut passes arguments: '$shortcut_arguments'"
  [[ $shortcut_working_dir == "$working_dir" ]] ||
    fail "the shortcut starts in '$shortcut_working_dir', not in $working_dir"
  [[ ${shortcut_icon,,} == "${install_windows,,}\\zoo.exe,0" ]] ||
    fail "the shortcut's icon is '$shortcut_icon', not the first in $install_windows\\zoo.exe"
  ok "Start-menu shortcut '$SHORTCUT_NAME' starts zoo.exe in $working_dir, with its icon"
  check_key "$hive\\$UNINSTALL_KEY" "$install_windows"
  ! key_exists "$other_hive\\$UNINSTALL_KEY" || fail "the installer wrote to $other_hive too"
}

# Checks that the uninstaller removed the program's files, SHORTCUT and the
# key under HIVE.
check_removed() {
  local install_windows=$1 shortcut=$2 hive=$3 install file
  install=$(windows_to_unix "$install_windows")
  for file in "${PROGRAM_FILES[@]}"; do
    [[ ! -e $install/$file ]] || fail "the uninstaller left $install_windows\\$file"
  done
  ok "the program's files are gone from $install_windows"
  [[ ! -e $shortcut ]] || fail "the uninstaller left the Start-menu shortcut $shortcut"
  ok "the Start-menu shortcut is gone"
  ! key_exists "$hive\\$UNINSTALL_KEY" || fail "the uninstaller left the key $hive\\$UNINSTALL_KEY"
  ok "the uninstall key $hive\\... is gone"
}

# Writes a register as the program saves it (Windows-1251, CR LF) to $1, and
# keeps a copy to compare with.
write_register() {
  printf '1\r\n1\r\n\xca\xee\xf8\xea\xe0\r\n\xd1\xe8\xec\xe0\r\n5\r\n4.200000\r\n%s\r\n' \
    "$2" >"$1"
  cp "$1" "$work/expected.$(basename "$1").$2"
}
check_register() {
  cmp -s "$1" "$work/expected.$(basename "$1").$2" || fail "$1 is gone or changed"
}

echo "install_round: making a fresh Wine prefix in $work/prefix"
# A home of the round's own: the registers it writes into Documents must not
# overwrite the user's.
wine_fresh_prefix "$work" "$work/wine.log"
profile_windows=$wine_profile_windows
program_data_windows=$wine_program_data_windows
program_files_windows=$wine_program_files_windows
profile=$wine_profile
documents_windows="$profile_windows\\Documents"
documents=$wine_documents
start_menu=Microsoft/Windows/Start\ Menu/Programs

# For the current user.
install_windows="$profile_windows\\AppData\\Local\\Programs\\zoo-register"
shortcut="$profile/AppData/Roaming/$start_menu/$SHORTCUT_NAME"
install_and_check /S "$install_windows" "$shortcut" "$documents_windows" HKCU HKLM

if ((start)); then
  # As the shortcut starts it: in Documents.
  cd "$documents"
  zoo_start "$WINE" "$(windows_to_unix "$install_windows")/zoo.exe" ||
    fail "the installed zoo.exe showed no window"
  zoo_end || fail "F12 did not end the installed zoo.exe with exit code 0"
  cd "$work"
  "$WINESERVER" -w
  ok "the installed zoo.exe showed its window and ended on F12 with exit code 0"
fi

write_register "$documents/dannie.txt" documents
write_register "$documents/dannie.txt.bak" documents

# What "Programs and Features" runs for a silent removal: "PROGRAM" ARGUMENTS.
[[ $quiet_uninstall == \"*\"\ * ]] ||
  fail "QuietUninstallString is not '\"PROGRAM\" ARGUMENTS': $quiet_uninstall"
uninstaller=${quiet_uninstall#\"}
uninstaller=${uninstaller%%\"*}
# Quoted, the path is taken as it is, not as a pattern in which "\u" means "u".
read -r -a uninstall_arguments <<<"${quiet_uninstall#\""$uninstaller"\" }"
echo "== uninstalling: $quiet_uninstall"
run_and_wait "$uninstaller" "${uninstall_arguments[@]}" ||
  fail "the uninstaller ended with exit code $?"
check_removed "$install_windows" "$shortcut" HKCU
[[ ! -e $(windows_to_unix "$install_windows") ]] || fail "the uninstaller left $install_windows"
ok "the install folder $install_windows is gone"
check_register "$documents/dannie.txt" documents
check_register "$documents/dannie.txt.bak" documents
ok "dannie.txt and dannie.txt.bak in Documents are still there, byte for byte"

# For all users. The shortcut names each user's own Documents: Windows
# expands the variable when it starts the shortcut.
install_windows="$program_files_windows\\zoo-register"
shortcut="$(windows_to_unix "$program_data_windows")/$start_menu/$SHORTCUT_NAME"
install_and_check "/S /AllUsers" "$install_windows" "$shortcut" '%USERPROFILE%\Documents' \
  HKLM HKCU

# Someone started zoo.exe from its own folder and saved there.
install=$(windows_to_unix "$install_windows")
write_register "$install/dannie.txt" program-folder
echo "== uninstalling: uninstall.exe /S (no install mode given: it must find it)"
run_and_wait "$(windows_to_unix "$install_windows")/uninstall.exe" /S ||
  fail "the uninstaller ended with exit code $?"
check_removed "$install_windows" "$shortcut" HKLM
[[ -d $install ]] ||
  fail "the uninstaller removed $install_windows and the dannie.txt the user saved in it"
[[ $(ls -A "$install") == dannie.txt ]] ||
  fail "$install_windows should hold only the user's dannie.txt, holds: $(ls -A "$install")"
check_register "$install/dannie.txt" program-folder
ok "the dannie.txt saved in $install_windows is still there, byte for byte, and so its folder"
check_register "$documents/dannie.txt" documents
ok "dannie.txt in Documents is still there, byte for byte"

echo "install_round: passed"
