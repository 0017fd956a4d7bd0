#!/usr/bin/env bash
# The Windows program as a user meets it: zoo.exe under Wine on an X display
# (the test gets a virtual one, tests/support/with-display), driven with real key presses and mouse clicks.
#
#   zoo_wine_smoke.sh ZOO_EXE WINE_PREFIX
#
# Checks that the card window appears; that "Записать данные в файл" from the
# menu writes the register of the seven sample animals (229 bytes,
# Windows-1251, CR LF); that F10 shows the search window, without sending the
# focus to the menu bar; that F1 goes to the first record and opens no help
# (the delete and save after it show which record was current); that F12 ends
# the program with status 0; and that closing the window as Windows asks a
# program to end (taskkill without /F) also ends it with status 0; and that
# the command line answers in a message box when the program has no
# standard streams to print to.
set -euo pipefail

ZOO=${1:?usage: zoo_wine_smoke.sh ZOO_EXE WINE_PREFIX}
PREFIX=${2:?usage: zoo_wine_smoke.sh ZOO_EXE WINE_PREFIX}
ZOO=$(cd "$(dirname "$ZOO")" && pwd)/$(basename "$ZOO")
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

source "$ROOT/tests/support/wine-env.sh"
source "$ROOT/tests/support/program.sh"

work=$(mktemp -d)
# Wine's own background programs end with the test, before the X server does.
trap 'wine_end_prefix "$PREFIX"; rm -rf "$work"' EXIT
wine_prepare_prefix "$PREFIX" || fail "Wine did not start"
"$WINESERVER" -w
cd "$work" # the program keeps its data file in the folder it starts in
unset QT_QPA_PLATFORM

# The menu "Файл" is the first on the menu bar; its second item saves.
save_from_menu() {
  zoo_menu 20 2
}

# Waits up to 20 seconds for dannie.txt to have SIZE bytes.
wait_for_file_size() {
  wait_for 20 "a dannie.txt of $1 bytes" data_file_has_size "$1"
}
data_file_has_size() {
  [[ -f dannie.txt && $(stat -c %s dannie.txt) -eq $1 ]]
}

zoo_start "$WINE" "$ZOO" || fail "the card window did not appear"
echo "the card window \"База Зоопарк\" appeared"

save_from_menu
wait_for_file_size 229 || fail "the save from the menu wrote no 229-byte dannie.txt"
expected_start=$(printf '7\r\n1\r\n\xca\xee\xf8\xea\xe0\r\n\xd1\xe8\xec\xe0\r\n5\r\n4.200000\r\n' | od -An -tx1)
actual_start=$(head -c 32 dannie.txt | od -An -tx1)
[[ "$actual_start" == "$expected_start" ]] || fail "dannie.txt does not start as expected: $actual_start"
[[ $(tr -cd '\n' <dannie.txt | wc -c) -eq 36 && $(tr -cd '\r' <dannie.txt | wc -c) -eq 36 ]] ||
  fail "dannie.txt does not have 36 lines ending in CR LF"
echo "\"Записать данные в файл\" wrote the 229-byte register, Windows-1251 with CR LF"

zoo_keys F10
search=$(zoo_find_window "Поиск записей" 30) || true
[[ -n "$search" ]] || fail "F10 did not show the search window"
echo "F10 showed \"Поиск записей\""

# Back in the card: next record, then first record, then delete the current
# one and save. Had F10 left the focus on the menu bar, or F1 opened help,
# the keys would go elsewhere and the file would show it.
zoo_keys F3 F1 F6
question=$(zoo_find_window "Confirm" 30) || true
[[ -n "$question" ]] || fail "F6 asked no question"
zoo_answer "$question" Return "the delete question"
save_from_menu
wait_for_file_size 200 ||
  fail "after F3, F1 and F6 the save wrote no register of six animals ($(stat -c %s dannie.txt) bytes)"
# Six animals, and the first is now the second of the samples: F1 made the
# first record current again, and the delete took it.
expected_start=$(printf '6\r\n1\r\n\xc1\xe8\xe3\xe8\xec\xee\xf2\r\n' | od -An -tx1)
actual_start=$(head -c 15 dannie.txt | od -An -tx1)
[[ "$actual_start" == "$expected_start" ]] ||
  fail "F1 did not go to the first record (the file starts: $actual_start)"
echo "F3, F1 and F6 deleted the first record: F1 went to the first record, no help opened"

zoo_end || fail "F12 did not end the program with status 0"
echo "F12 ended the program with status 0"

# Windows asks a program to end by closing its windows (End task, taskkill,
# the end of the session): that must end it as cleanly as F12.
zoo_start "$WINE" "$ZOO" || fail "the card window did not appear on the second start"
"$WINE" taskkill /im zoo.exe >/dev/null 2>&1 || fail "taskkill failed"
wait_for_end "$zoo_pid" || fail "the program did not end when asked to close"
zoo_pid=
((end_status == 0)) || fail "closed by taskkill, the program ended with status $end_status"
echo "taskkill (close, not kill) ended the program with status 0"

# Started from Explorer or cmd.exe (here through "start", which hands over no
# standard streams either), the windowed program has nowhere to print its
# command-line answer: it shows it in a message box, and ends with the
# answer's status once the box is closed.
# answer_in_box ARGUMENT STATUS
# The program runs in a process of its own that "start" makes, which is no
# child of the one started here: its box is looked for among the windows of
# processes running zoo.exe that were not running before.
answer_in_box() {
  local known
  known=$(ps -e -o pid=)
  "$WINE" start /wait /unix "$ZOO" "$1" &
  local start_pid=$! box status=0
  if ! box=$(wait_for --while "$start_pid" 30 "the message box of zoo.exe $1" \
    started_window "$known" zoo.exe "База Зоопарк"); then
    kill "$start_pid" 2>/dev/null
    fail "zoo.exe $1 with no standard streams showed no message box"
  fi
  zoo_answer "$box" Return "the message box of zoo.exe $1"
  wait "$start_pid" || status=$?
  [[ $status -eq $2 ]] || fail "zoo.exe $1 ended with status $status after its box (expected $2)"
}
answer_in_box --help 0
answer_in_box --bogus 2
echo "with no standard streams, --help and a mistyped option answered in a message box (status 0, 2)"
echo "PASS"
