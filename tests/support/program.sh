# shellcheck shell=bash
# Driving the real program on the current X display as a user would: start
# it, find its windows, open a menu item, press keys, answer a question, end
# it with F12, fail a check. Sourced by every test and script that drives the
# program, on Linux and under Wine; defines functions and runs nothing itself.
# Needs xdotool, ps, and a UTF-8 locale to compare the Russian titles.
#
# Two rules keep a script from pressing keys into the wrong place on a busy
# machine:
# - A window is found through the process that was started (the window's
#   _NET_WM_PID), never by its title alone: the X server can still list the
#   window of a run that has just ended or been killed.
# - After each step the script waits, through wait_for, for what the step
#   causes and can be seen from outside: the menu's popup mapped and gone,
#   the question there and gone, a file written, the process ended. Keys
#   sent one after another to the same window need no wait between them:
#   the X server hands them over in order.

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

# process_tree PID: prints PID and the ids of every process it started that
# still runs, and of theirs in turn. (Wine starts the Windows program in the
# process it was given, through exec; a wrapper such as env does the same.)
process_tree() {
  ps -e -o pid=,ppid= 2>/dev/null | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      found[root] = 1
      do {
        grown = 0
        for (p in parent) if (!(p in found) && (parent[p] in found)) { found[p] = 1; grown = 1 }
      } while (grown)
      for (p in found) print p
    }'
}

# process_windows PID: prints the ids of the visible windows of PID and of
# the processes it started, one a line. Each id is listed once.
process_windows() {
  local pid
  for pid in $(process_tree "$1"); do
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true
  done | sort -u
}

# window_titled PID TITLE: prints the id of a visible window of PID (see
# process_windows) whose title is exactly TITLE, if there is one now, and
# fails if not. The titles are compared as plain text, not as patterns.
window_titled() {
  local window name
  for window in $(process_windows "$1"); do
    name=$(xdotool getwindowname "$window" 2>/dev/null) || continue
    if [[ $name == "$2" ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# new_window PID KNOWN: prints the id of a visible window of PID that is not
# among the ids in KNOWN (a list made by process_windows), if there is one.
new_window() {
  local window
  for window in $(process_windows "$1"); do
    if ! grep -qx "$window" <<<"$2"; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# started_window KNOWN NAME TITLE: prints the id of a visible window titled
# exactly TITLE of a process whose command line names NAME and whose id is
# not among KNOWN (the ids `ps -e -o pid=` printed before it was started):
# for a program that another one starts in a process of its own, as Windows
# programs do, so that it is no child of the process the script started.
started_window() {
  local pid
  for pid in $(ps -e -o pid=); do
    grep -qx " *$pid" <<<"$1" && continue
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qiF "$2" || continue
    window_titled "$pid" "$3" && return 0
  done
  return 1
}

# window_gone WINDOW: succeeds once WINDOW is no longer visible (unmapped or
# destroyed).
window_gone() {
  ! xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

# find_window PID TITLE [SECONDS]: prints the id of the window titled exactly
# TITLE of process PID (or of one it started), waiting up to SECONDS (60
# unless given) for it to appear; fails when none does, and at once when the
# process ends.
find_window() {
  wait_for --while "$1" "${3:-60}" "a window titled $2" window_titled "$1" "$2"
}

# zoo_find_window TITLE [SECONDS]: find_window for the program that zoo_start
# started.
zoo_find_window() {
  find_window "$zoo_pid" "$@"
}

# wait_gone WINDOW DESCRIPTION [SECONDS]: waits up to SECONDS (10 unless
# given) for WINDOW to close.
wait_gone() {
  wait_for "${3:-10}" "$2 to close" window_gone "$1"
}

# focus_window WINDOW: gives WINDOW the input focus and waits until it has
# it (no window manager runs under Xvfb to do that when a window appears or
# a dialog closes).
focus_window() {
  timeout 20 xdotool windowfocus --sync "$1"
}

# zoo_start COMMAND [ARG...]: starts the program in the background, waits for
# the card window of that very process, gives it the input focus and sets
# zoo_pid and zoo_window. Fails, and ends the program, when no window appears
# within 60 seconds, and at once when the program ends without one.
zoo_start() {
  "$@" &
  zoo_pid=$!
  zoo_window=$(find_window "$zoo_pid" "База Зоопарк" 60) || true
  if [[ -z "$zoo_window" ]]; then
    echo "the program (process $zoo_pid) showed no window titled База Зоопарк" >&2
    kill "$zoo_pid" 2>/dev/null || true
    wait "$zoo_pid" 2>/dev/null || true
    zoo_pid=
    return 1
  fi
  focus_window "$zoo_window" || echo "cannot give the card window the focus" >&2
}

# zoo_keys KEY...: gives the card window the focus and presses the keys in
# it, in turn (xdotool's names: F8, ctrl+z, Return). The caller waits for
# what they cause.
zoo_keys() {
  focus_window "$zoo_window" || fail "cannot give the card window the focus"
  xdotool key "$@" || fail "cannot press $*"
}

# zoo_menu X N [BEFORE_CHOOSING...]: clicks the card window's menu bar X
# pixels from the window's left edge (the "Файл" menu is at 18), waits for
# the menu to open, goes down to its N-th item with the arrow key (Up and a
# negative N count from the end), runs BEFORE_CHOOSING if given with the
# menu's window added (to take its picture), presses Enter and waits for the
# menu to close. The caller waits for what the item does.
zoo_menu() {
  local x=$1 n=$2 known menu
  shift 2
  known=$(process_windows "$zoo_pid")
  xdotool mousemove --window "$zoo_window" "$x" 10 click 1 || fail "cannot click the menu bar"
  menu=$(wait_for --while "$zoo_pid" 20 "the menu to open" new_window "$zoo_pid" "$known") ||
    fail "the menu at $x did not open"
  local i arrow=Down
  if ((n < 0)); then
    arrow=Up
    n=$((-n))
  fi
  for ((i = 0; i < n; i++)); do xdotool key "$arrow" || fail "cannot press $arrow"; done
  if (($# > 0)); then "$@" "$menu"; fi
  xdotool key Return || fail "cannot press Return"
  wait_gone "$menu" "the menu" 20 || fail "the menu did not close after its item $n was chosen"
}

# zoo_answer WINDOW KEY [DESCRIPTION]: gives the question WINDOW the focus,
# presses KEY in it and waits for it to close.
zoo_answer() {
  focus_window "$1" || fail "cannot give ${3:-the question} the focus"
  xdotool key "$2" || fail "cannot press $2"
  wait_gone "$1" "${3:-the question}" 20 || fail "${3:-the question} did not close on $2"
}

# zoo_end: presses F12 in the card window and waits up to 20 seconds for the
# program to end. Returns the program's exit status; fails, and kills the
# program, when it does not end.
zoo_end() {
  focus_window "$zoo_window" || true
  # The key goes to the focused card window through the X server's test
  # extension, press and release alike. (With --window, xdotool sends the
  # release to the window by name; the program has ended on the press and
  # the window is gone, the release is lost, and the X server repeats F12
  # into whatever comes next: the next run's window.)
  xdotool key F12 || true
  local pid=$zoo_pid
  zoo_pid=
  if ! wait_for_end "$pid" 20; then
    echo "the program did not end after F12" >&2
    return 1
  fi
  if ((end_status != 0)); then echo "the program ended with status $end_status" >&2; fi
  return "$end_status"
}

# window_pixels WINDOW: a digest of what WINDOW shows now.
window_pixels() {
  timeout 20 import -window "$1" -depth 8 rgb:- 2>/dev/null | md5sum
}

# wait_drawn WINDOW [SECONDS]: waits up to SECONDS (20 unless given) until
# WINDOW shows the same pixels twice in a row (wait_for looks every tenth of
# a second): a window or a page is drawn in steps, and a picture taken before
# it is whole shows half of it. Only pictures depend on it, never a result.
wait_drawn() {
  drawn_pixels=
  wait_for "${2:-20}" "the window to be drawn" window_drawn "$1"
}
window_drawn() {
  local now
  now=$(window_pixels "$1") || return 1
  if [[ $now == "$drawn_pixels" ]]; then return 0; fi
  drawn_pixels=$now
  return 1
}
