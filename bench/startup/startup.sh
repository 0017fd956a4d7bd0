#!/usr/bin/env bash
# Start-up benchmark: starts the program and a bare Qt window alternately
# on one virtual X display, RUNS times each, and prints the medians of the time
# until the window is mapped and of the resident memory 500 ms after, and the
# ratios program / bare.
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

for ((i = 0; i < RUNS; i++)); do
  "$TIMER" 500 "${ZOO[@]}" >>zoo.txt
  "$TIMER" 500 "${BARE[@]}" >>bare.txt
done

median() {  # median of field $1 (name) in file $2
  sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | sort -g |
    awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

zoo_ms=$(median map_ms zoo.txt)
bare_ms=$(median map_ms bare.txt)
zoo_kb=$(median rss_kb zoo.txt)
bare_kb=$(median rss_kb bare.txt)
echo "runs each:              $RUNS"
awk -v a="$zoo_ms" -v b="$bare_ms" \
  'BEGIN {printf "time to window (ms):   program %8.1f   bare %8.1f   ratio %.3f\n", a, b, a / b}'
awk -v a="$zoo_kb" -v b="$bare_kb" \
  'BEGIN {printf "resident memory (kB):  program %8.0f   bare %8.0f   ratio %.3f\n", a, b, a / b}'
