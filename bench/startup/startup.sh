#!/usr/bin/env bash
# Start-up benchmark: starts the program and a bare Qt window alternately
# on one virtual X display, RUNS times each, and prints the medians of the time
# until the window is mapped and of the resident memory 500 ms after, and the
# ratios program / bare. A ratio is the median of the ratios of the pairs of
# runs, each pair started one right after the other (the program first in
# one pair, the bare window in the next), so that a machine whose speed
# drifts while it runs compares like with like. The load average before and
# after says how busy the machine was.
#
#   startup.sh BUILD_DIR [RUNS]
#   startup.sh --wine WINDOWS_BUILD_DIR NATIVE_BUILD_DIR [RUNS]
#
# With --wine, zoo.exe and a bare window built the same way (static Qt for
# Windows) run under Wine; the native build gives the timer.
set -euo pipefail

usage="usage: startup.sh BUILD_DIR [RUNS] | startup.sh --wine WINDOWS_BUILD_DIR NATIVE_BUILD_DIR [RUNS]"
ROOT=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd)
if [[ "${1:-}" == "--wine" ]]; then
  WINDOWS_BUILD=$(cd "${2:?$usage}" && pwd)
  BUILD=$(cd "${3:?$usage}" && pwd)
  RUNS=${4:-15}
  source "$ROOT/tests/support/wine-env.sh"
  ZOO=("$WINE" "$WINDOWS_BUILD/src/main/zoo.exe")
  BARE=("$WINE" "$WINDOWS_BUILD/bench/startup/bare_window.exe")
else
  BUILD=$(cd "${1:?$usage}" && pwd)
  RUNS=${2:-15}
  ZOO=("$BUILD/src/main/zoo")
  BARE=("$BUILD/bench/startup/bare_window")
fi
TIMER="$BUILD/bench/startup/map_timer"

source "$ROOT/tests/support/display.sh"
work=$(mktemp -d)
finish() {
  if [[ -n "${WINDOWS_BUILD:-}" ]]; then wine_end_prefix "$work/wine-prefix"; fi
  display_end
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
cd "$work"  # the program may look for its data file here; none is there
display_start 1280x1024x24

if [[ -n "${WINDOWS_BUILD:-}" ]]; then
  # A prefix of the benchmark's own, made before the first timed start.
  wine_prepare_prefix "$work/wine-prefix"
  "$WINESERVER" -w
fi

# One warm-up each, not counted: the first start reads fonts and plugins from disk.
"$TIMER" 500 "${ZOO[@]}" >/dev/null
"$TIMER" 500 "${BARE[@]}" >/dev/null

load_before=$(cut -d' ' -f1 /proc/loadavg)
for ((i = 0; i < RUNS; i++)); do
  if ((i % 2 == 0)); then
    "$TIMER" 500 "${ZOO[@]}" >>zoo.txt
    "$TIMER" 500 "${BARE[@]}" >>bare.txt
  else
    "$TIMER" 500 "${BARE[@]}" >>bare.txt
    "$TIMER" 500 "${ZOO[@]}" >>zoo.txt
  fi
done
load_after=$(cut -d' ' -f1 /proc/loadavg)

values() {  # field $1 (name) of each line of file $2
  sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"
}
median() {  # of the numbers on standard input
  sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}
pair_ratio() {  # median of program / bare over the pairs of runs, field $1
  paste <(values "$1" zoo.txt) <(values "$1" bare.txt) | awk '{print $1 / $2}' | median
}
report() {  # title, field, printf format of a value
  printf "%-22s program $3   bare $3   ratio %.3f\n" "$1" "$(values "$2" zoo.txt | median)" \
    "$(values "$2" bare.txt | median)" "$(pair_ratio "$2")"
}

echo "runs each:              $RUNS (load average $load_before before, $load_after after)"
report "time to window (ms):" map_ms "%8.1f"
report "resident memory (kB):" rss_kb "%8.0f"
