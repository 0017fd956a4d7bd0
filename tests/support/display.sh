# shellcheck shell=bash
# A virtual X display of this script's own. Sourced by tests/support/with-display
# (the launcher CMake puts in front of the tests that need a display) and by
# the scripts that show the program; defines display_start and display_end.
#
# Unlike xvfb-run -a, two displays started at once never pick the same
# number: the server chooses a free one itself and says which (-displayfd).
# The server runs in a session of its own, so Ctrl+C reaches only the
# script and the programs it started: they end first, on a display that is
# still there (no "The X11 connection broke"), and display_end ends the
# display after them. Only clients given its cookie may connect. The server
# never starts over when its last client goes (-noreset): a program started
# right after another ended would otherwise be turned away at that moment.

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# display_start [WIDTHxHEIGHTxDEPTH]: starts the server (1024x768x24 unless
# given) and exports DISPLAY and XAUTHORITY for it. Fails, with the server's
# own words, when it does not start within 30 seconds.
display_start() {
  display_dir=$(mktemp -d "${TMPDIR:-/tmp}/display.XXXXXX")
  local cookie number
  # The server takes any cookie in its file; the client looks its cookie up
  # by the display number, which is known only once the server runs.
  cookie=$(mcookie)
  : >"$display_dir/server"
  : >"$display_dir/client"
  xauth -q -f "$display_dir/server" add :0 . "$cookie"
  setsid Xvfb -displayfd 3 -auth "$display_dir/server" -nolisten tcp -noreset \
    -screen 0 "${1:-1024x768x24}" \
    3>"$display_dir/number" >"$display_dir/server.log" 2>&1 &
  display_server_pid=$!
  wait_for --while "$display_server_pid" 30 "the virtual X display" display_number >/dev/null || true
  number=$(display_number) || true
  if [[ -z $number ]]; then
    echo "the virtual X display did not start:" >&2
    cat "$display_dir/server.log" >&2
    display_end
    return 1
  fi
  export XAUTHORITY=$display_dir/client DISPLAY=:$number
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  unset WAYLAND_DISPLAY
}

# display_number: prints the number of the display being started, once its
# server has said it.
display_number() {
  sed -n '1{/^[0-9][0-9]*$/p}' "$display_dir/number" | grep .
}

# display_end: ends the display started by display_start, if any, and
# removes its files. Call it after the programs on the display have ended.
display_end() {
  if [[ -n ${display_server_pid:-} ]]; then
    kill "$display_server_pid" 2>/dev/null || true
    wait "$display_server_pid" 2>/dev/null || true
    display_server_pid=
  fi
  if [[ -n ${display_dir:-} ]]; then
    rm -rf "$display_dir"
    display_dir=
  fi
}
