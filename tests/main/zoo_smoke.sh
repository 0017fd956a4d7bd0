#!/usr/bin/env bash
# Starts the real program on the X display it is given (the test gets a
# virtual one, tests/support/with-display), finds the window of the process
# it started, presses F3 (next record), checks that both windows carry the program's icon,
# presses F12 (exit) and expects the program to end with status 0.
set -euo pipefail

ZOO=${1:?usage: zoo_smoke.sh path/to/zoo}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # the program may write its data file only here

unset QT_QPA_PLATFORM
# On a real X server the keyboard library (libxkbcommon) calls strndup on
# counted strings without a terminator, which is legal but trips the
# sanitizer's strict string checks; the rest of the sanitizer stays on.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
source "$ROOT/tests/support/program.sh"

zoo_start "$ZOO" || fail "the program showed no window"
zoo_keys F3

# Task bars read a window's icon from _NET_WM_ICON; both windows must set it.
# The property is read whole before it is searched: grep -q would stop
# reading at the first match, and xprop, killed by SIGPIPE while it still
# prints the picture, would fail the pipeline.
has_icon() {
  local icon
  icon=$(xprop -id "$1" _NET_WM_ICON) && grep -q "Icon (64 x 64)" <<<"$icon"
}
has_icon "$zoo_window" || fail "the card window has no icon"
zoo_keys F10
search=$(zoo_find_window "Поиск записей") || true
[[ -n "$search" ]] || fail "F10 opened no search window"
has_icon "$search" || fail "the search window has no icon"
zoo_end || fail "the program did not end cleanly after F12"

# Ending the session (or `kill`) sends SIGTERM: the program must close its
# windows and end with status 0, not die in the middle of an event.
zoo_start "$ZOO" || fail "the program showed no window on the second start"
kill -TERM "$zoo_pid"
wait_for_end "$zoo_pid" || fail "the program did not end on SIGTERM"
zoo_pid=
((end_status == 0)) || fail "after SIGTERM the program ended with status $end_status"
echo "PASS: window found, F3 and F12 pressed, exit status 0; SIGTERM ends it with status 0"
