#!/usr/bin/env bash
# Starts the real program on a virtual X display, finds its window by title,
# presses F3 (next record), checks that both windows carry the program's icon,
# presses F12 (exit) and expects the program to end with status 0.
set -euo pipefail

ZOO=${1:?usage: zoo_smoke.sh path/to/zoo}

if [[ -z "${ZOO_SMOKE_ON_DISPLAY:-}" ]]; then
  export ZOO_SMOKE_ON_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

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
"$ZOO" &
pid=$!

fail() {
  echo "FAIL: $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

window=$(timeout 60 xdotool search --sync --onlyvisible --name "База Зоопарк" | head -n 1) ||
  fail "no window titled База Зоопарк"
[[ -n "$window" ]] || fail "no window titled База Зоопарк"

# No window manager runs under Xvfb: give the window the input focus
# ourselves, then type into it.
xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool key --window "$window" F3 || fail "cannot press F3"

# Task bars read a window's icon from _NET_WM_ICON; both windows must set it.
has_icon() {
  xprop -id "$1" _NET_WM_ICON | grep -q "Icon (64 x 64)"
}
has_icon "$window" || fail "the card window has no icon"
xdotool key --window "$window" F10 || fail "cannot press F10"
search=$(timeout 60 xdotool search --sync --onlyvisible --name "Поиск записей" | head -n 1) ||
  fail "F10 opened no search window"
has_icon "$search" || fail "the search window has no icon"
xdotool windowfocus --sync "$window" || fail "cannot focus the card window again"
# The program ends on the key press, so the window may be gone before the
# release is sent; xdotool's complaint about that is no failure.
xdotool key --window "$window" F12 2>/dev/null || true

for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "the program did not end after F12"
fi
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status"

# Ending the session (or `kill`) sends SIGTERM: the program must close its
# windows and end with status 0, not die in the middle of an event.
"$ZOO" &
pid=$!
timeout 60 xdotool search --sync --onlyvisible --name "База Зоопарк" >/dev/null ||
  fail "no window titled База Зоопарк on the second start"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "after SIGTERM the program ended with status $status"
echo "PASS: window found, F3 and F12 pressed, exit status 0; SIGTERM ends it with status 0"
