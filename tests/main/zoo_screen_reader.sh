#!/usr/bin/env bash
# The real program read through the accessibility bus (AT-SPI), as a screen
# reader reads it, on the X display it is given: in the card window (viewing
# and adding), the search window, the list window, the questions (delete,
# import) and the import's file dialog, every control a screen reader
# reaches has a name or a label that names it, and in all but the list
# window and the file dialog Tab goes round the controls in their order
# (reading order, but for the search window's own) and comes back where it
# started. Run on a session bus of its own (dbus-run-session), on
# which it starts the accessibility bus.
set -euo pipefail

ZOO=${1:?usage: zoo_screen_reader.sh path/to/zoo}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || {
  echo "zoo_screen_reader.sh: run it on a session bus: dbus-run-session -- $0 ZOO" >&2
  exit 1
}

work=$(mktemp -d)
launcher=
ending() {
  if [[ -n "$launcher" ]]; then
    kill "$launcher" 2>/dev/null || true
    wait "$launcher" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap ending EXIT
cd "$work"

unset QT_QPA_PLATFORM
# As in zoo_smoke.sh: the keyboard library's counted strings trip the
# sanitizer's strict string checks on a real X server.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
source "$ROOT/tests/support/program.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!

reader() {
  /usr/bin/python3 "$ROOT/tests/main/screen_reader.py" "$@"
}

# focus_moved FROM: succeeds once what a screen reader says of the control
# with the focus is not FROM, and leaves it in `said`.
said=
focus_moved() {
  said=$(reader focused "$zoo_pid" 2>/dev/null) && [[ "$said" != "$1" ]]
}

# named WINDOW_TITLE: every control of the window can be named.
named() {
  local unnamed
  unnamed=$(reader unnamed "$zoo_pid" "$1") || fail "in «$1» a screen reader cannot name: $unnamed"
}

# tab_round WINDOW EXPECTED...: presses Tab in WINDOW until the focus is
# back where it was, and compares the round with EXPECTED, in turn from the
# control that had the focus. A Tab that moves the focus nowhere is a trap.
tab_round() {
  local window=$1
  shift
  local expected=("$@") round=() start previous i
  wait_for 20 "a control with the focus" focus_moved "" || fail "nothing has the focus"
  start=$said
  round=("$start")
  previous=$start
  for ((i = 0; i <= ${#expected[@]}; i++)); do
    focus_window "$window" || fail "cannot give the window the focus"
    xdotool key Tab || fail "cannot press Tab"
    wait_for 10 "Tab to move the focus from «$previous»" focus_moved "$previous" ||
      fail "Tab does not leave «$previous»"
    [[ "$said" == "$start" ]] && break
    round+=("$said")
    previous=$said
  done
  local walked twice
  walked=$(IFS='|' && echo "${round[*]}")
  twice=$(IFS='|' && echo "${expected[*]}|${expected[*]}")
  [[ ${#round[@]} -eq ${#expected[@]} && "|$twice|" == *"|$walked|"* ]] ||
    fail "Tab goes round «$walked», not «$(IFS='|' && echo "${expected[*]}")»"
}

zoo_start env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$ZOO" || fail "the program showed no window"
wait_for 30 "the program on the accessibility bus" focus_moved "" ||
  fail "the program is not on the accessibility bus"

named "База Зоопарк"
tab_round "$zoo_window" "К первой записи (push button)" "Назад (push button)" \
  "Вперед (push button)" "К последней записи (push button)" "Добавить запись (push button)" \
  "Удалить запись (push button)" "Редактировать запись (push button)" \
  "Поиск записей (push button)"

zoo_keys F5
wait_for 10 "the species box to take the focus" focus_moved "$said" || fail "F5 moved no focus"
named "База Зоопарк"
tab_round "$zoo_window" "Вид животного (text)" "Кличка (text)" "Возраст (text)" "Вес, кг (text)" \
  "Добавить запись (push button)" "Принять изменения (push button)" \
  "Отменить изменения (push button)"
zoo_keys F9

zoo_keys F10
search=$(zoo_find_window "Поиск записей" 30) || fail "F10 showed no search window"
named "Поиск записей"
# The search window keeps its own order: the chooser, the two buttons under
# it, then the value beside the chooser, then the list.
tab_round "$search" "Порядковый номер (combo box)" "Поиск (push button)" \
  "Закрыть (push button)" "содержащее значение (text)" "Найденные записи (text)"

zoo_keys F11
list=$(zoo_find_window "Список животных" 30) || fail "F11 showed no list window"
named "Список животных"
# Closed again (Esc), so that it covers none of the card window's menu.
zoo_answer "$list" Escape "the list window"

zoo_keys F6
confirm=$(zoo_find_window "Confirm" 30) || fail "F6 asked no question"
named "Confirm"
tab_round "$confirm" "OK (push button)" "Cancel (push button)"
zoo_answer "$confirm" Escape "the delete question"

# The import's question, for a file the file dialog proposes: the last item
# of the card's "Файл" menu.
printf '%s\r\n' "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг" "1;Лев;Арчи;4;190,5" \
  >"Список животных.csv"
zoo_menu 20 -1
dialog=$(zoo_find_window "Импорт списка из CSV" 30) || fail "no file dialog for the import"
named "Импорт списка из CSV"
zoo_answer "$dialog" Return "the file dialog"
question=$(zoo_find_window "Импорт записей" 30) || fail "the import asked no question"
named "Импорт записей"
tab_round "$question" "Заменить (push button)" "Добавить в конец (push button)" \
  "Отмена (push button)"
zoo_answer "$question" Escape "the import question"

zoo_end || fail "the program did not end cleanly after F12"
echo "PASS: every control named, Tab round in reading order, in the card, search and list" \
  "windows, the delete and import questions and the import's file dialog"
