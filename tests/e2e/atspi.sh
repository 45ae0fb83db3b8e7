# The viewer as a screen reader sees it: the case "atspi", sourced by run.sh.
# The viewer runs on a session bus of the case's own, where the desktop's
# accessibility bus is started on demand; atspi_check.py reads the tree
# through it, drives the view with real keys and measures the requests.

ATSPI_CHECK=$here/atspi_check.py
# pyatspi is a package of the system's Python, not of one on the PATH.
ATSPI_PYTHON=/usr/bin/python3

# A private session bus, ended with the case: its address is exported for
# the viewer and the check. The accessibility bus and its registry, which the
# session bus starts when first asked, end when it does.
start_session_bus() {
  command -v dbus-daemon >/dev/null || fail "expected dbus-daemon (package dbus-daemon); it is not installed"
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "expected the accessibility bus (package at-spi2-core); it is not installed"
  "$ATSPI_PYTHON" -c 'import pyatspi' 2>/dev/null || fail "expected pyatspi (package python3-pyatspi); $ATSPI_PYTHON cannot import it"
  mkdir -m 700 "$WORK/runtime"
  export XDG_RUNTIME_DIR=$WORK/runtime
  unset AT_SPI_BUS_ADDRESS
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>>"$ART/bus.txt") ||
    fail "expected a session bus; dbus-daemon said: $(cat "$ART/bus.txt")"
  export DBUS_SESSION_BUS_ADDRESS=${out%%$'\n'*}
  BUS_PID=${out##*$'\n'}
  # The bus goes first, then the case's own clean-up stops the viewer and the server.
  at_exit 'kill "$BUS_PID" 2>/dev/null'
}

case_atspi() {
  make_folder
  start_session_bus
  # The pictures folder that xdg-user-dir names, for the picture key.
  mkdir "$WORK/config" "$WORK/pictures"
  echo "XDG_PICTURES_DIR=\"$WORK/pictures\"" >"$WORK/config/user-dirs.dirs"
  start_viewer QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$WORK/config"
  wait_main_window
  wait_scene
  # QUARVEL_ATSPI_MEASURE=1 also times the requests, which takes a minute more.
  local measure=()
  [ "${QUARVEL_ATSPI_MEASURE:-}" = 1 ] && measure=(--measure)
  PICTURES=$WORK/pictures "$ATSPI_PYTHON" "$ATSPI_CHECK" "$APP_PID" "$MAIN" "$ART" "${measure[@]}" ||
    fail "expected the accessibility tree to pass the checks above"
}
