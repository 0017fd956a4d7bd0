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

# keys WORDS...: presses each key in the card window in turn, a short pause
# after each so that a dialog it opens can take the next.
keys() {
  local key
  for key in "$@"; do
    xdotool key "$key" || fail "cannot press $key"
    sleep 0.5
  done
}

# file_menu N: chooses the N-th item of the "Файл" menu (1 load, 2 save,
# 3 recover): a click on the menu, then the arrow keys, as a keeper with a
# mouse and a keyboard would.
file_menu() {
  xdotool mousemove --window "$zoo_window" 18 10 click 1 || fail "cannot open the Файл menu"
  sleep 0.5
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  if [[ -n $SHOTS && $1 == 3 ]]; then import -window root "$SHOTS/file-menu.png"; fi
  xdotool key Return
  sleep 0.5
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

# scenario NAME KEYS...: the keys in a run that saves ($work/NAME/ref) and
# in a run that is killed ($work/NAME/kill), then a recovery in the killed
# run's folder; "load" among the keys chooses "Считать данные из файла".
scenario() {
  local name=$1 folder key
  shift
  for folder in ref kill; do
    mkdir -p "$work/$name/$folder"
    cp "$work/loaded.txt" "$work/$name/$folder/dannie.txt"
    cd "$work/$name/$folder"
    zoo_start "$ZOO" || fail "$name: the program showed no window"
    for key in "$@"; do
      if [[ $key == load ]]; then file_menu 1; else keys "$key"; fi
    done
    if [[ $folder == ref ]]; then
      file_menu 2
      zoo_end || fail "$name: the saving run did not end cleanly"
      cmp -s dannie.txt "$work/loaded.txt" && fail "$name: the keys changed nothing"
    else
      wait_for 10 "the copy of the register kept aside" copy_holds "$work/$name/ref/dannie.txt" ||
        fail "$name: no copy of the register was kept aside"
      kill -KILL "$zoo_pid"
      wait "$zoo_pid" 2>/dev/null || true
      zoo_pid=
    fi
  done

  # The next run: the copy is offered, recovered with Enter and saved. The
  # X server starts over when its last client goes, and a program that
  # connects just then is turned away: it is started again.
  cd "$work/$name/kill"
  local attempt
  for attempt in 1 2 3; do
    zoo_start "$ZOO" && break
    ((attempt < 3)) || fail "$name: the program showed no window after the kill"
    sleep 1
  done
  file_menu 3
  local question
  question=$(zoo_find_window "Восстановление записей" 10) || fail "$name: no recovery question"
  if [[ -n $SHOTS ]]; then import -window root "$SHOTS/recovery-question.png"; fi
  xdotool windowfocus --sync "$question" key Return
  sleep 0.5
  file_menu 2
  zoo_end || fail "$name: the recovering run did not end cleanly"
  cmp dannie.txt "$work/$name/ref/dannie.txt" ||
    fail "$name: the recovered register differs from the killed run's"
  [[ -z $(find "$store" -name '*.txt') ]] || fail "$name: a copy is left after the save"
  echo "PASS: $name"
}

scenario store F8
scenario delete F3 F6 Return
scenario load F8 load ctrl+z
