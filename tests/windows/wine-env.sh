# shellcheck shell=bash
# Wine for the scripts that run the Windows program on an X display: quiet,
# with a prefix of the caller's, and without the add-ons (Mono, Gecko) and
# menu entries that a new prefix would otherwise ask for or make.
# Sourced; sets WINE and WINESERVER and defines wine_prepare_prefix.

# Wine with a fixed memory layout: with a random one, Wine fails to start
# once in a few thousand times (see the script).
WINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/wine-fixed-layout
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# wine_prepare_prefix DIR: uses DIR as the prefix, making it the first time,
# and waits until Wine's own start-up programs are done.
wine_prepare_prefix() {
  export WINEPREFIX=$1
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot --init >/dev/null 2>&1
  "$WINESERVER" -w
}
