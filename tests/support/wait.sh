# shellcheck shell=bash
# Waiting, with a time limit, for something a program does: the one polling
# loop of the test scripts and of scripts/. Sourced (by program.sh and
# display.sh too); defines functions and runs nothing itself.

# wait_for [--while PID] SECONDS DESCRIPTION COMMAND [ARG...]: runs COMMAND
# every tenth of a second until it succeeds, and then returns 0. COMMAND
# runs in this shell, so a function given as COMMAND may set variables for
# the caller. Gives up after SECONDS, or as soon as the process PID has
# ended (it would never do what was awaited), says on stderr that it waited
# in vain for DESCRIPTION ("the card window") and returns 1; the caller
# decides whether that fails the script.
wait_for() {
  local watched=
  if [[ $1 == --while ]]; then
    watched=$2
    shift 2
  fi
  local seconds=$1 description=$2
  shift 2
  local deadline=$(($(wait_clock) + seconds * 1000000))
  while true; do
    "$@" && return 0
    if [[ -n $watched ]] && ! kill -0 "$watched" 2>/dev/null; then
      echo "$(basename "$0"): gave up waiting for $description: process $watched ended" >&2
      return 1
    fi
    if (($(wait_clock) >= deadline)); then
      echo "$(basename "$0"): gave up waiting for $description after $seconds s" >&2
      return 1
    fi
    sleep 0.1
  done
}

# wait_clock: microseconds since the epoch (the shell's own clock; the
# decimal separator of EPOCHREALTIME follows the locale, so it is dropped).
wait_clock() {
  echo "${EPOCHREALTIME//[!0-9]/}"
}

# process_ended PID: succeeds once the process PID no longer runs.
process_ended() {
  ! kill -0 "$1" 2>/dev/null
}
