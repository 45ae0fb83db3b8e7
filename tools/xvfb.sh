# Sourced by the scripts that need an X display: start_xvfb starts a private
# Xvfb server and exports DISPLAY, stop_xvfb stops it, and the server is
# stopped when the script exits in any case. at_exit is how such a script
# stacks clean-up of its own.

# at_exit COMMAND: runs COMMAND (with eval) when this shell exits, before the
# commands added earlier; one EXIT trap runs them all, with errexit off, and
# the shell still exits with the status it was exiting with. A subshell starts
# a list of its own. A command here must not exit, or the rest would not run.
at_exit() {
  if [ "${AT_EXIT_SHELL:-}" != "$BASHPID" ]; then
    AT_EXIT=()
    AT_EXIT_SHELL=$BASHPID
    trap run_at_exit EXIT
  fi
  AT_EXIT=("$1" "${AT_EXIT[@]}")
}

run_at_exit() {
  local status=$? command
  set +e
  for command in "${AT_EXIT[@]}"; do eval "$command"; done
  exit "$status"
}

# start_xvfb [XVFB-ARG...]: arguments go to Xvfb (e.g. -extension GLX for a
# display without OpenGL).
start_xvfb() {
  XVFB_FOLDER=$(mktemp -d)
  # The server writes its display number to fd 5 once it accepts clients.
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 5>"$XVFB_FOLDER/display" \
    >"$XVFB_FOLDER/log" 2>&1 &
  XVFB_PID=$!
  at_exit stop_xvfb
  for _ in $(seq 100); do
    [ -s "$XVFB_FOLDER/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || {
      cat "$XVFB_FOLDER/log" >&2
      echo "xvfb: the X server did not start" >&2
      return 1
    }
    sleep 0.1
  done
  [ -s "$XVFB_FOLDER/display" ] || { echo "xvfb: no display after 10 s" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$XVFB_FOLDER/display")"
  export QT_QPA_PLATFORM=xcb
  export LIBGL_ALWAYS_SOFTWARE=1  # Mesa's llvmpipe: the same pixels on every machine
  export XDG_RUNTIME_DIR="$XVFB_FOLDER/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Stops the server that start_xvfb started and removes its folder; does
# nothing when there is none.
stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$XVFB_FOLDER"
  XVFB_PID=
  XVFB_FOLDER=
}
