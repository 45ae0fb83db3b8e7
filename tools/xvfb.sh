# Sourced by the scripts that need an X display: start_xvfb starts a private
# Xvfb server, exports DISPLAY and stops the server when the script exits.
# Arguments go to Xvfb (e.g. -extension GLX for a display without OpenGL).
start_xvfb() {
  local tmp
  tmp=$(mktemp -d)
  # The server writes its display number to fd 5 once it accepts clients.
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 5>"$tmp/display" >"$tmp/log" 2>&1 &
  local pid=$!
  trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf '$tmp'" EXIT
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/log" >&2; echo "xvfb: the X server did not start" >&2; return 1; }
    sleep 0.1
  done
  [ -s "$tmp/display" ] || { echo "xvfb: no display after 10 s" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$tmp/display")"
  export QT_QPA_PLATFORM=xcb
  export LIBGL_ALWAYS_SOFTWARE=1  # Mesa's llvmpipe: the same pixels on every machine
  export XDG_RUNTIME_DIR="$tmp/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}
