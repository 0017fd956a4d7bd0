# shellcheck shell=bash
# Starting the program on the current X display, finding its windows, ending
# it with F12 as a user would, waiting for a program to end, and failing a
# check. Sourced by the tests and scripts that drive the program; defines
# functions and runs nothing itself. Needs xdotool, and a UTF-8 locale to
# match the Russian titles.

# Its waits are wait_for's (wait.sh, beside this file); a script that carries
# this file's text inside it carries wait.sh's before it.
if ! declare -F wait_for >/dev/null; then
  source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
fi

# fail MESSAGE: says what failed, ends the program this script started (left
# running, it would outlive its X display and add "The X11 connection broke"
# to the log of a failure that has another cause) and exits with status 1.
# A script that has more to show calls its own on_failure first, if it
# defines one.
fail() {
  echo "$(basename "$0"): FAIL: $*" >&2
  if declare -F on_failure >/dev/null; then on_failure || true; fi
  if [[ -n "${zoo_pid:-}" ]]; then
    kill "$zoo_pid" 2>/dev/null || true
    wait "$zoo_pid" 2>/dev/null || true
    zoo_pid=
  fi
  exit 1
}

# wait_for_end PID [SECONDS]: waits up to SECONDS (10 unless given) for the
# child PID to end and sets end_status to its exit status. Fails, and kills
# the child, when it is still running then.
wait_for_end() {
  local pid=$1
  if ! wait_for "${2:-10}" "the end of process $pid" process_ended "$pid"; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  end_status=0
  wait "$pid" || end_status=$?
}

# zoo_find_window TITLE [SECONDS]: prints the id of a visible window titled
# exactly TITLE (plain text, no pattern characters), waiting up to SECONDS
# (60 unless given) for it to appear; fails when none does. Polled rather
# than `xdotool search --sync`: a window that vanishes during the scan (Wine
# makes and drops short-lived ones) makes xdotool give up with BadWindow
# instead of looking again.
zoo_find_window() {
  wait_for "${2:-60}" "a window titled $1" visible_window "$1"
}

# visible_window TITLE: prints the id of a visible window titled exactly
# TITLE, if there is one now, and fails if not.
visible_window() {
  local found
  found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
  [[ -n $found ]] || return 1
  echo "$found"
}

# zoo_start COMMAND [ARG...]: starts the program in the background, waits for
# its card window, gives that window the input focus (no window manager runs
# under Xvfb to do it) and sets zoo_pid and zoo_window. Fails, and ends the
# program, when no window appears within 60 seconds, and at once when the
# program ends without one.
zoo_start() {
  "$@" &
  zoo_pid=$!
  zoo_window=$(wait_for --while "$zoo_pid" 60 "a window titled База Зоопарк" \
    visible_window "База Зоопарк") || true
  if [[ -z "$zoo_window" ]]; then
    echo "no window titled База Зоопарк" >&2
    kill "$zoo_pid" 2>/dev/null || true
    wait "$zoo_pid" 2>/dev/null || true
    zoo_pid=
    return 1
  fi
  xdotool windowfocus --sync "$zoo_window"
}

# zoo_end: presses F12 in the card window and waits up to 10 seconds for the
# program to end. Returns the program's exit status; fails, and kills the
# program, when it does not end.
zoo_end() {
  xdotool windowfocus --sync "$zoo_window" 2>/dev/null || true
  # The program ends on the key press, so the window may be gone before the
  # release is sent; xdotool's complaint about that is no failure.
  xdotool key --window "$zoo_window" F12 2>/dev/null || true
  local pid=$zoo_pid
  zoo_pid=
  if ! wait_for_end "$pid"; then
    echo "the program did not end after F12" >&2
    return 1
  fi
  if ((end_status != 0)); then echo "the program ended with status $end_status" >&2; fi
  return "$end_status"
}
