#!/usr/bin/env bash
# Kills the real program (SIGKILL: no chance to save or clean up) right after
# a store, a delete, and a load that is then undone, and checks that the
# next run in the same folder recovers exactly the register the killed run
# had. What the killed run had is what a run given the same keys writes when
# it saves instead of being killed. Needs the X display it is given (the
# test gets a virtual one, tests/support/with-display).
#
#   zoo_recovery_kill.sh path/to/zoo [SHOTS_FOLDER]
#
# With SHOTS_FOLDER, pictures of the "Файл" menu and of the question are
# saved there.
set -euo pipefail

ZOO=${1:?usage: zoo_recovery_kill.sh path/to/zoo [SHOTS_FOLDER]}
SHOTS=${2:-}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The copies go to a data folder of the test's own, never the user's.
export XDG_DATA_HOME=$work/data
store=$XDG_DATA_HOME/zoo/recovery

unset QT_QPA_PLATFORM
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
source "$ROOT/tests/support/program.sh"

# A register of one animal for the load; CR LF line ends, Windows-1251.
printf '1\r\n1\r\n\xcb\xe5\xe2\r\n\xc0\xeb\xe5\xea\xf1\r\n3\r\n190.000000\r\n' >"$work/loaded.txt"

# The copies kept aside now, each as its name and a digest of its bytes: a
# step that changes the register changes this.
copies() {
  local copy
  for copy in "$store"/*.txt; do
    [[ -f $copy ]] && echo "$(basename "$copy") $(md5sum <"$copy")"
  done
  return 0
}

# copy_changed BEFORE: succeeds once the copies kept aside differ from BEFORE
# (what copies printed before the step).
copy_changed() {
  [[ $(copies) != "$1" ]]
}

# step WHAT...: one step of the keeper's, then a wait for the recovery copy
# to follow it, which shows that the program has done the step:
#   key KEY       a key in the card window (F8, ctrl+z)
#   delete        F6 and Enter in the question it asks
#   menu N        the N-th item of the "Файл" menu (1 load, 2 save, 3
#                 recover), with a click on the menu and the arrow keys, as a
#                 keeper with a mouse and a keyboard would
# A step that changes nothing the copy holds ("key F3") is given as
# "quiet key F3": the key that follows it reaches the same window after it.
step() {
  local wait_copy=1
  if [[ $1 == quiet ]]; then
    wait_copy=0
    shift
  fi
  local before question
  before=$(copies)
  case $1 in
    key) zoo_keys "$2" ;;
    delete)
      zoo_keys F6
      question=$(zoo_find_window Confirm 20) || fail "F6 asked no question"
      zoo_answer "$question" Return "the delete question"
      ;;
    menu) zoo_menu 18 "$2" ;;
    *) fail "no such step: $*" ;;
  esac
  if ((wait_copy)); then
    wait_for 20 "the copy kept aside to follow $*" copy_changed "$before" ||
      fail "$name: the copy kept aside did not follow $*"
  fi
}

# file_shot MENU: a picture of the open "Файл" menu, once it is drawn.
file_shot() {
  wait_drawn "$1" || true
  import -window root "$SHOTS/file-menu.png"
}

# copy_holds FILE: succeeds when the one copy in the store holds exactly the
# bytes of FILE, the register the program is known to have.
copy_holds() {
  local copy
  for copy in "$store"/*.txt; do
    [[ -f $copy ]] && cmp -s "$copy" "$1" && return 0
  done
  return 1
}

# differs FILE OTHER: succeeds when FILE exists and differs from OTHER.
differs() {
  [[ -f $1 ]] && ! cmp -s "$1" "$2"
}

# scenario NAME STEPS: the steps (a function) in a run that saves
# ($work/NAME/ref) and in a run that is killed ($work/NAME/kill), then a
# recovery in the killed run's folder.
scenario() {
  name=$1
  local steps=$2 folder
  for folder in ref kill; do
    mkdir -p "$work/$name/$folder"
    cp "$work/loaded.txt" "$work/$name/$folder/dannie.txt"
    cd "$work/$name/$folder"
    zoo_start "$ZOO" || fail "$name: the program showed no window"
    "$steps"
    if [[ $folder == ref ]]; then
      zoo_menu 18 2
      wait_for 20 "the register saved" differs dannie.txt "$work/loaded.txt" ||
        fail "$name: the save wrote nothing, or the steps changed nothing"
      zoo_end || fail "$name: the saving run did not end cleanly"
    else
      wait_for 20 "the copy of the register kept aside" copy_holds "$work/$name/ref/dannie.txt" ||
        fail "$name: no copy of the register was kept aside"
      kill -KILL "$zoo_pid"
      wait "$zoo_pid" 2>/dev/null || true
      zoo_pid=
    fi
  done

  # The next run: the copy is offered, recovered with Enter and saved.
  cd "$work/$name/kill"
  zoo_start "$ZOO" || fail "$name: the program showed no window after the kill"
  if [[ -n $SHOTS ]]; then zoo_menu 18 3 file_shot; else zoo_menu 18 3; fi
  local question
  question=$(zoo_find_window "Восстановление записей" 20) || fail "$name: no recovery question"
  if [[ -n $SHOTS ]]; then
    wait_drawn "$question" || true
    import -window root "$SHOTS/recovery-question.png"
  fi
  zoo_answer "$question" Return "the recovery question"
  zoo_menu 18 2
  wait_for 20 "the recovered register saved" differs dannie.txt "$work/loaded.txt" ||
    fail "$name: the recovered register was not saved"
  zoo_end || fail "$name: the recovering run did not end cleanly"
  cmp dannie.txt "$work/$name/ref/dannie.txt" ||
    fail "$name: the recovered register differs from the killed run's"
  [[ -z $(find "$store" -name '*.txt') ]] || fail "$name: a copy is left after the save"
  echo "PASS: $name"
}

store_steps() { step key F8; }
delete_steps() {
  step quiet key F3
  step delete
}
load_steps() {
  step key F8
  step menu 1
  step key ctrl+z
}

scenario store store_steps
scenario delete delete_steps
scenario load load_steps
