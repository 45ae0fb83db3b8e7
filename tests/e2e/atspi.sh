# The viewer as a screen reader sees it: the case "atspi", sourced by run.sh.
# The viewer runs on a session bus of the case's own (lib.sh's
# start_session_bus), where the desktop's accessibility bus is started;
# atspi_check.py reads the tree through it, drives the view with real keys
# and measures the requests.

ATSPI_CHECK=$here/atspi_check.py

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
