#!/usr/bin/env bash
# desktop.sh CASE: the viewer on a desktop as users have it: keyboard focus
# moved by real clicks and keys, a real window manager that activates, closes,
# minimises and restores the window, and a screen scaled by 2. The helpers are
# lib.sh's; the cases start their own window manager where they need one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
E2E_TOOLS=$here/../../tools
. "$here/lib.sh"

# The GL view after one and two "+", in unscaled pixels; where it starts, and
# where the buttons are, the window says (lib.sh's control_rect).
VIEW_SIZE_PLUS="664 500"
VIEW_SIZE_PLUS_TWICE="797 600"
# Device pixels per unscaled pixel; a case at another scale sets it.
SCALE=1
# A window manager closes the window and the viewer ends within this time. The
# close is handled after the frame in progress, which on two busy cores of
# llvmpipe can take over a second by itself.
WM_CLOSE_SECONDS=10
# A screen that holds the window, and its enlarged view, at scale 2.
LARGE_SCREEN=2600x2000x24


# Stops the window manager and keeps the status the case ends with.
stop_wm() {
  local status=$?
  if [ -n "$WM_PID" ] && kill -0 "$WM_PID" 2>/dev/null; then
    kill "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null || true
  fi
  WM_PID=
  return "$status"
}

# --- the window manager -------------------------------------------------------

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts openbox on its stock configuration, its settings and cache in the
# case's folder, and waits until it manages the screen.
start_wm() {
  command -v openbox >/dev/null || fail "expected openbox to be installed (tools/install-deps.sh installs it)"
  mkdir -p "$WORK/home"
  HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache \
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$ART/openbox.txt" 2>&1 &
  WM_PID=$!
  wait_until 20 wm_running || fail "expected openbox to manage the screen within 20 s; it does not (openbox.txt)"
}

# Under a window manager the viewer's window is a child of its frame, one
# level below the root: lib.sh's lookup looks at the root's children only.
top_windows() { xdotool search --onlyvisible --maxdepth 2 --name "^$1\$" 2>/dev/null; }

active_window() { xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}'; }

# Same window: X ids as xdotool (decimal) and xprop (hex) print them.
same_window() { [ "$(($1))" -eq "$(($2))" ]; }

main_active() { same_window "$(active_window)" "$MAIN"; }

window_state() { xprop -id "$MAIN" WM_STATE 2>/dev/null | awk '/window state:/ {print $NF}'; }

# The window manager writes WM_STATE on its own time: after the unmap that
# xdotool's --sync waits for, the state can still be the old one for a moment.
WM_STATE_SECONDS=5
window_state_is() { [ "$(window_state)" = "$1" ]; }

# --- input at the scale the case runs at ----------------------------------------

# scaled "W H": unscaled pixels in device pixels.
scaled() {
  set -- $1
  echo "$(($1 * SCALE)) $(($2 * SCALE))"
}

# wait_view_size "W H" AFTER: the GL window at this size in device pixels.
view_is() { [ "$(gl_view_geometry | cut -d' ' -f1-2)" = "$1" ]; }

wait_view_size() {
  local want=$1 after=$2
  wait_until 30 view_is "$want" || {
    viewer_running || fail "expected the GL view to be ${want/ / x } px after $after; the viewer ended (stderr: $(cat "$ART/stderr.txt"))"
    shot_root wrong-size
    fail "expected the GL view to be ${want/ / x } px after $after; it is $(gl_view_geometry | cut -d' ' -f1-2 | sed 's/ / x /') (wrong-size.png)"
  }
}


# The pointer in a corner of the screen, away from where the window opens,
# so that the view does not turn.
pointer_aside() {
  set -- $(xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}')
  xdotool mousemove $(($1 - 1)) $(($2 - 1))
}

# --- the checks on a view screenshot ------------------------------------------------

# expect_landscape NAME WHAT: NAME.png shows sky above and lit ground below.
expect_landscape() {
  view_parts
  local whole sky ground
  whole=$(stats "$ART/$1.png")
  sky=$(stats "$ART/$1.png" "$TOP_QUARTER")
  ground=$(stats "$ART/$1.png" "$LOW_TENTH")
  set -- "$1" "$2" $whole
  fcheck "$6 > 0.03" || fail "expected the landscape $2; the view is nearly uniform (mean r g b, spread: $whole; $1.png)"
  bluish "$sky" || fail "expected sky (blue) in the upper part of the view $2; mean r g b there: $sky ($1.png)"
  set -- "$1" "$2" $ground
  ! bluish "$ground" && fcheck "($3 + $4 + $5) / 3 > $GROUND_LIGHT_MIN" ||
    fail "expected lit ground in the lower part of the view $2; mean r g b there: $ground ($1.png)"
}

# expect_filled NAME WHAT: each quarter of NAME.png, the whole GL window,
# holds its part of the picture: sky in the upper two, ground in the lower two.
# A picture drawn into a corner leaves the rest one flat colour.
expect_filled() {
  set -- "$1" "$2" $(identify -format '%w %h' "$ART/$1.png")
  local w=$(($3 / 2)) h=$(($4 / 2)) q s
  for q in "upper left|0|0|sky" "upper right|$w|0|sky" "lower left|0|$h|ground" "lower right|$w|$h|ground"; do
    IFS='|' read -r where x y what <<<"$q"
    s=$(stats "$ART/$1.png" "${w}x$h+$x+$y")
    set -- "$1" "$2" $s
    fcheck "$6 > 0.02" ||
      fail "expected the $where quarter of the view to be drawn $2; it is one flat colour (mean r g b, spread: $s; $1.png)"
    if [ "$what" = sky ]; then
      bluish "$s" || fail "expected sky in the $where quarter of the view $2; mean r g b there: $s ($1.png)"
    else
      ! bluish "$s" || fail "expected ground in the $where quarter of the view $2; it is bluish: $s ($1.png)"
    fi
  done
}

# --- without a window manager ---------------------------------------------------------

# tab_space_presses_plus "W H" WHAT: Tab and Space, with the focus on the
# view: "+" follows it in the tab order, so Space presses it and the view
# becomes W x H (unscaled).
tab_space_presses_plus() {
  xdotool key Tab
  sleep 0.5
  xdotool key space
  wait_view_size "$(scaled "$1")" "$2"
}

# A real click on the view: under the pointer, nothing else.
click_view_centre() {
  point_at_view
  xdotool click 1
  sleep 0.5
}

# With no window manager nothing but the viewer itself moves the keyboard to
# its window on the click; the click and the keys are real input.
case_focus_tab() {
  e2e_begin focus_tab
  make_folder
  start_viewer
  wait_main_window
  wait_scene
  click_view_centre
  tab_space_presses_plus "$VIEW_SIZE_PLUS" "a click on the view, Tab and Space"
  pass "a click on the view, then Tab and Space, press \"+\": the view is ${VIEW_SIZE_PLUS/ / x }"
}

# --- under a window manager -----------------------------------------------------------

# wm_viewer [VAR=value...]: openbox, then the viewer with the pointer aside,
# up to its first landscape.
wm_viewer() {
  start_wm
  pointer_aside
  make_folder
  start_viewer "$@"
  wait_main_window
  wait_scene
}

# The window opens activated with the view focused: Page Up, pressed with no
# click first, raises the eye, and Tab goes on to "+".
case_wm_activated() {
  e2e_begin wm_activated
  wm_viewer
  wait_until 10 main_active ||
    fail "expected the viewer's window ($MAIN) to open activated; the active window is $(active_window)"
  shot_settled start
  hold_until_changed Prior "Page Up (rise), with no click first" start
  shot_settled risen
  local r
  r=$(rmse start risen)
  fcheck "$r > $CHANGED_RMSE" || fail "expected Page Up to leave the view moved; RMSE against start.png is $r (risen.png)"
  pass "the window opens activated, and Page Up with no click moves the view (RMSE $r)"
  # The focus is on the view, the control before "+".
  tab_space_presses_plus "$VIEW_SIZE_PLUS" "Tab and Space, with no click"
  pass "the view has the focus: Tab and Space press \"+\""
  # The click as the window manager handles it: the focus stays in the panel.
  click_view_centre
  tab_space_presses_plus "$VIEW_SIZE_PLUS_TWICE" "a click on the view, Tab and Space"
  pass "under the window manager a click on the view, then Tab and Space, press \"+\" again"
}

# Closed by the window manager's own key, Alt+F4: the viewer ends at once, with
# status 0.
case_wm_close() {
  e2e_begin wm_close
  wm_viewer
  # The window manager closes the active window: on a busy machine the
  # viewer's may not be active yet when the scene is.
  wait_until 10 main_active ||
    fail "expected the viewer's window ($MAIN) to be activated; the active window is $(active_window)"
  xdotool key alt+F4
  wait_exit "$WM_CLOSE_SECONDS" "Alt+F4 (the window manager's close)"
  [ "$EXIT_STATUS" -eq 0 ] || fail "expected exit status 0 after Alt+F4; it was $EXIT_STATUS"
  expect_no_process_left
  pass "Alt+F4 closes the window and the viewer ends with status 0 within $WM_CLOSE_SECONDS s"
}

# Minimised, then restored: the view is drawn again, and goes on following the
# pointer.
case_wm_minimise() {
  e2e_begin wm_minimise
  wm_viewer
  point_at_view
  shot_settled before
  xdotool windowminimize --sync "$MAIN"
  wait_until "$WM_STATE_SECONDS" window_state_is Iconic ||
    fail "expected the window to be minimised (WM_STATE Iconic) within $WM_STATE_SECONDS s; its state is $(window_state)"
  sleep 1
  xdotool windowactivate --sync "$MAIN" 2>/dev/null  # it reports the moment no window is active
  wait_until "$WM_STATE_SECONDS" window_state_is Normal ||
    fail "expected the window to be restored (WM_STATE Normal) within $WM_STATE_SECONDS s; its state is $(window_state)"
  point_at_view
  shot_like restored before
  expect_landscape restored "after restoring"
  local r
  r=$(rmse before restored)
  fcheck "$r < $CHANGED_RMSE" ||
    fail "expected the view after restoring to look as before minimising; RMSE $r (before.png, restored.png)"
  point_at_view 150 0
  shot_changed turned restored "the pointer right of the centre, after restoring"
  r=$(rmse restored turned)
  fcheck "$r > $CHANGED_RMSE" ||
    fail "expected the restored view to turn with the pointer; it stayed as it was (RMSE $r; restored.png, turned.png)"
  pass "minimised and restored: the landscape is drawn again and follows the pointer (RMSE $r)"
}

# At scale 2 the window and its view are twice as large in device pixels: the
# picture fills the GL window at the start, after "+" and after "-".
case_wm_scale2() {
  e2e_begin wm_scale2 -screen 0 "$LARGE_SCREEN"
  SCALE=2
  wm_viewer QT_SCALE_FACTOR=$SCALE
  pointer_aside
  local start
  start=$(control_size Pic1)
  wait_view_size "$start" "the start"
  shot_settled start
  expect_filled start "at the start"
  local entry name size button what window
  window=$(geometry "$MAIN" | cut -d' ' -f1-2)
  for entry in "plus|$(scaled "$VIEW_SIZE_PLUS")|Command1|\"+\"" "minus|$start|Command2|\"-\""; do
    IFS='|' read -r name size button what <<<"$entry"
    click_control "$button"
    pointer_aside
    wait_view_size "$size" "$what"
    shot_whole_view "$name" "$what"
    expect_filled "$name" "after $what"
  done
  # The window manager lets the window grow with the view and shrink back.
  wait_until 10 window_size_is "$window" ||
    fail "expected the window ${window/ / x } again after \"-\"; it is $(geometry "$MAIN" | cut -d' ' -f1-2)"
  pass "at scale 2, under the window manager, the picture fills the GL view at the start, after \"+\" and after \"-\", and the window holds the whole view"
}

# Ctrl+O under the window manager: the dialog takes the typed path and
# Enter, the raster is loaded in place and named in the title, and the keys
# then fly the view again with no click.
case_wm_open() {
  e2e_begin wm_open
  "$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
  wm_viewer
  wait_until 10 main_active || fail "expected the viewer's window to open activated"
  shot_settled start
  xdotool key ctrl+o
  wait_dialog 30
  xdotool type --delay 10 "$WORK/cone.tif"
  xdotool key Return
  wait_until 120 title_is "Quarvel - cone.tif" ||
    fail "expected the title \"Quarvel - cone.tif\" within 120 s; it is \"$(xdotool getwindowname "$MAIN")\""
  wait_until 60 view_differs start cone || fail "expected the cone's landscape within 60 s (cone.png)"
  shot_settled cone
  pass "under the window manager Ctrl+O, the raster's path and Enter load it in place, the title names it"
  wait_until 10 main_active || fail "expected the viewer's window active again after the dialog; it is $(active_window)"
  hold_until_changed Prior "Page Up after the dialog, with no click" cone
  pass "the keys fly the view again once the dialog is gone"
}

declare -F "case_${1:-}" >/dev/null || { echo "usage: desktop.sh CASE" >&2; exit 2; }
"case_$1"
