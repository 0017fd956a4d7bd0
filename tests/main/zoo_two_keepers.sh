#!/usr/bin/env bash
# Two keepers, one register: two real programs in one folder. Keeper A saves
# the register, keeper B loads it; A deletes the second animal and saves;
# B appends a copy of the first and saves. B's save asks «Файл изменён»,
# Enter merges, and dannie.txt then holds both changes: exactly what one
# keeper making both changes saves. The file A saved stays as the backup.
# Needs the X display it is given (the test gets a virtual one,
# tests/support/with-display).
#
#   zoo_two_keepers.sh path/to/zoo [SHOTS_FOLDER]
#
# With SHOTS_FOLDER, a picture of the question is saved there.
set -euo pipefail

ZOO=${1:?usage: zoo_two_keepers.sh path/to/zoo [SHOTS_FOLDER]}
SHOTS=${2:-}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The copies of unsaved work go to a data folder of the test's own.
export XDG_DATA_HOME=$work/data

unset QT_QPA_PLATFORM
# xkbcommon's counted strings trip the strict string checks (see zoo_smoke.sh).
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
source "$ROOT/tests/support/program.sh"

a_pid=
b_pid=
# fail ends the program zoo_pid names; the other one ends here.
on_failure() {
  local pid
  for pid in $a_pid $b_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# keeper A|B: the steps that follow go to that keeper's program, its window
# raised: both start centred on the screen, one over the other, and a click
# on the menu bar reaches the window on top.
keeper() {
  if [[ $1 == A ]]; then
    zoo_pid=$a_pid zoo_window=$a_window
  else
    zoo_pid=$b_pid zoo_window=$b_window
  fi
  xdotool windowraise "$zoo_window" || fail "cannot raise keeper $1's window"
}

# differs FILE OTHER: succeeds when FILE exists and differs from OTHER.
differs() {
  [[ -f $1 ]] && ! cmp -s "$1" "$2"
}

# delete_second: F3 to the second animal, F6, Enter in the question.
delete_second() {
  zoo_keys F3 F6
  local question
  question=$(zoo_find_window Confirm 20) || fail "F6 asked no question"
  zoo_answer "$question" Return "the delete question"
}

# save_changed: "Записать данные в файл", then a wait for dannie.txt to change.
save_changed() {
  cp dannie.txt "$work/before.txt"
  zoo_menu 18 2
  wait_for 20 "the register saved" differs dannie.txt "$work/before.txt" ||
    fail "the save changed nothing"
}

# What one keeper making both changes saves: a copy of the first animal
# appended (F8 right after start), then the second deleted.
mkdir "$work/one" "$work/shared"
cd "$work/one"
zoo_start "$ZOO" || fail "the program showed no window"
zoo_keys F8 F3
delete_second
zoo_menu 18 2
wait_for 20 "the register saved" test -f dannie.txt || fail "the save wrote nothing"
zoo_end || fail "the program did not end cleanly"

cd "$work/shared"
zoo_start "$ZOO" || fail "keeper A's program showed no window"
a_pid=$zoo_pid a_window=$zoo_window
zoo_menu 18 2
wait_for 20 "keeper A's first save" test -f dannie.txt || fail "keeper A's save wrote nothing"
zoo_start "$ZOO" || fail "keeper B's program showed no window"
b_pid=$zoo_pid b_window=$zoo_window
zoo_menu 18 1

keeper A
delete_second
save_changed
cp dannie.txt "$work/a.txt"

keeper B
zoo_keys F8
zoo_menu 18 2
question=$(zoo_find_window "Файл изменён" 20) || fail "keeper B's save asked nothing"
if [[ -n $SHOTS ]]; then
  wait_drawn "$question" || true
  import -window root "$SHOTS/file-changed-question.png"
fi
zoo_answer "$question" Return "the question"
wait_for 20 "the merged register saved" differs dannie.txt "$work/a.txt" ||
  fail "«Объединить» wrote nothing"
zoo_end || fail "keeper B's program did not end cleanly"
keeper A
zoo_end || fail "keeper A's program did not end cleanly"
a_pid= b_pid=

cmp dannie.txt "$work/one/dannie.txt" || fail "the merged register lacks a keeper's change"
cmp dannie.txt.bak "$work/a.txt" || fail "the backup is not the file keeper A saved"
echo "PASS: both keepers' changes are in dannie.txt, keeper A's file in dannie.txt.bak"
