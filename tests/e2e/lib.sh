# Helpers for the end-to-end cases: the real viewer in a folder of its own,
# on a private Xvfb (with a window manager where a case starts one), driven
# with real X input and judged from screenshots. Sourced by run.sh and
# desktop.sh.
#
# From the environment: QUARVEL_EXE (the viewer), MAKE_TERRAIN (its importer),
# X11CLOSE (the close helper),
# CONTROL_GEOMETRY (where the window puts its controls), E2E_DATA (a generated
# terrain/ folder), E2E_ARTIFACTS (where screenshots go).

# Thresholds on compare's normalised RMSE. A still scene repeats pixel for
# pixel under llvmpipe, so "still" is close to zero and "changed" well above it.
STILL_RMSE=0.001
CHANGED_RMSE=0.005
# The ground nearby is lit: its mean brightness (0..1) is about 0.5 on the
# default data, where a blank view is black.
GROUND_LIGHT_MIN=0.15

# The controls the cases click and crop, by their names in the window: the
# view, "+" and "-", the instruction text and loading bar under the view, and the map.
WINDOW_CONTROLS=(Pic1 Command1 Command2 Label19 Shape1 Map)

# e2e_begin CASE [XVFB-ARG...]: the case's folders and its private X server,
# started with these arguments (a later -screen 0 replaces the default one).
e2e_begin() {
  CASE=$1
  shift
  ART=$E2E_ARTIFACTS/$CASE
  rm -rf "$ART"
  mkdir -p "$ART"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-e2e-$CASE.XXXXXX")
  # The per-user folders of the case's own: what the user running the tests
  # keeps in theirs changes nothing here.
  export XDG_DATA_HOME=$WORK/user-data XDG_CACHE_HOME=$WORK/user-cache
  APP_PID=
  WM_PID=
  . "$E2E_TOOLS/xvfb.sh"
  start_xvfb "$@"
  # Clean-up added later runs first: the viewer is stopped before the server.
  at_exit e2e_cleanup
  trap 'exit 143' TERM  # a timeout's kill still stops the viewer and the server
  trap 'exit 130' INT
}

# Run at exit (at_exit, errexit off): a killed viewer's status does not
# become the case's.
e2e_cleanup() {
  # A case that started a window manager defines stop_wm.
  if declare -F stop_wm >/dev/null; then stop_wm; fi
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}

fail() {
  echo "FAIL [$CASE]: $*" >&2
  echo "  screenshots and the viewer's output: $ART" >&2
  exit 1
}

pass() { echo "ok [$CASE]: $*"; }

# A case that cannot run here: CTest counts the status 77 as skipped.
SKIP_STATUS=77
skip() {
  echo "skip [$CASE]: $*"
  exit "$SKIP_STATUS"
}

# fcheck EXPR: true when the awk expression holds (bash has no floats).
fcheck() { awk "BEGIN { exit !($1) }"; }

# wait_until [--every INTERVAL] SECONDS COMMAND...: waits up to SECONDS for
# COMMAND to succeed; tries it at once, then every INTERVAL (0.2 s unless given).
wait_until() {
  local interval=0.2
  if [ "$1" = --every ]; then
    interval=$2
    shift 2
  fi
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep "$interval"
  done
}

# How far apart the screenshots are that the waits below take of the view or
# of a box, in seconds.
SHOT_INTERVAL=0.3

# hold_until_changed KEY WHAT FROM: holds right Shift and KEY until the view
# differs from FROM.png, at most 30 s.
hold_until_changed() {
  local key=$1 what=$2 from=$3
  xdotool keydown Shift_R keydown "$key"
  if ! wait_until --every "$SHOT_INTERVAL" 30 view_differs "$from" "held-$key"; then
    xdotool keyup "$key" keyup Shift_R
    fail "expected holding $what to change the view within 30 s; RMSE against $from.png stayed $(rmse "$from" "held-$key") (held-$key.png)"
  fi
  xdotool keyup "$key" keyup Shift_R
}

# --- the viewer's folder and process -----------------------------------------

# The viewer in the case's folder, away from the build's terrain/, with the
# importer it runs beside it, as the build places them.
copy_viewer() {
  cp "$QUARVEL_EXE" "$WORK/quarvel"
  cp "$MAKE_TERRAIN" "$WORK/make_terrain"
}

# A folder with the viewer and the generated data; the case then spoils it.
make_folder() {
  copy_viewer
  mkdir "$WORK/terrain"
  cp "$E2E_DATA"/ba.jpg "$E2E_DATA"/sky.bmp "$E2E_DATA"/heightmap.raw "$WORK/terrain/"
}

# The environment the viewer was started with (start_viewer's arguments): the
# controls are measured in it, so a scale factor there counts.
VIEWER_ENV=()

# The command that start_viewer puts before the viewer: empty, or a switch
# to another user (run_as_other_user).
RUN_AS=()

# The viewer's arguments, as start_viewer hands them over: none unless a case
# sets them.
VIEWER_ARGS=()

# start_viewer [VAR=value...]: as the user starts it, from the folder holding
# terrain/; by its full path, so that expect_no_process_left can find it.
# APP_PID is the viewer itself: every command on the way execs the next.
start_viewer() {
  VIEWER_ENV=("$@")
  (cd "$WORK" && exec "${RUN_AS[@]}" env "${VIEWER_ACCESSIBLE[@]}" "$@" "$WORK/quarvel" "${VIEWER_ARGS[@]}" >"$ART/stdout.txt" \
    2>"$ART/stderr.txt") &
  APP_PID=$!
}

# The viewer from now on runs as a user whom a mode of 000 keeps out of a
# file: this one unless it is root, who reads anything, else nobody. Its
# folder, its own runtime folder and home, and the X server (which lets every
# local user in) must be open to that user. Skips the case when no such user
# can be had.
run_as_other_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  local uid gid
  uid=$(id -u nobody 2>/dev/null) && gid=$(id -g nobody 2>/dev/null) ||
    skip "a user other than root is needed to be refused a file, and there is no user \"nobody\""
  command -v setpriv >/dev/null || skip "setpriv (util-linux) is needed to run the viewer as nobody; it is not installed"
  chmod 755 "$WORK"
  mkdir -m 700 "$WORK/runtime" "$WORK/home"
  chown "$uid:$gid" "$WORK/runtime" "$WORK/home"
  RUN_AS=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --
          env XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home")
}

# The viewer's peak resident memory so far, in kB (VmHWM).
peak_memory_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$APP_PID/status"; }

# Running and not yet a zombie waiting for us to collect its status.
viewer_running() {
  local state
  state=$(ps -o stat= -p "$APP_PID" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

viewer_ended() { ! viewer_running; }

# wait_exit SECONDS [AFTER]: the viewer's exit status in EXIT_STATUS, or fails
# (AFTER says what should have ended it).
wait_exit() {
  if ! wait_until "$1" viewer_ended; then
    shot_root still-running
    fail "expected the viewer to end within $1 s${2:+ of $2}; it is still running (still-running.png)"
  fi
  EXIT_STATUS=0
  wait "$APP_PID" || EXIT_STATUS=$?
  APP_PID=
}

# Closes the main window as a window manager does: one WM_DELETE_WINDOW
# message, which x11close knows the server has taken when it returns. The
# viewer must end within 5 s; its status is then in EXIT_STATUS.
close_viewer() {
  local out
  out=$("$X11CLOSE" "$MAIN" 2>&1) || fail "expected the window to take WM_DELETE_WINDOW; x11close said: $out"
  wait_exit 5 "one close message"
}

# Fails unless no process runs from this case's copy of the executable.
expect_no_process_left() {
  local left
  left=$(pgrep -f -- "$WORK/quarvel" || true)
  [ -z "$left" ] || fail "expected no viewer process left; still running: $left"
}

# --- windows ------------------------------------------------------------------

window_types() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null; }

# Top-level, shown windows with exactly this title.
top_windows() { xdotool search --onlyvisible --maxdepth 1 --name "^$1\$" 2>/dev/null; }

# The main window: titled "Quarvel" (and the name of the data given it,
# when there is one) and not a dialog.
main_window() {
  local w
  for w in $(top_windows 'Quarvel( - .+)?'); do
    window_types "$w" | grep -q DIALOG || { echo "$w"; return 0; }
  done
  return 1
}

# title_is TITLE: the main window's title is TITLE.
title_is() { [ "$(xdotool getwindowname "$MAIN" 2>/dev/null)" = "$1" ]; }

# A message box with this title.
box_window() {
  local w
  for w in $(top_windows "$1"); do
    window_types "$w" | grep -q DIALOG && { echo "$w"; return 0; }
  done
  return 1
}

# The window is looked up once, where the wait finds it: during start-up it can
# be unmapped for a moment, and a second lookup may then find nothing.
found_main() { MAIN=$(main_window); }

wait_main_window() {
  MAIN=
  wait_until 60 found_main || {
    shot_root no-window
    fail "expected a window titled \"Quarvel\" within 60 s; none appeared"
  }
  [ "${#CONTROL_AT[@]}" -gt 0 ] || find_controls
}

# --- the controls' places ------------------------------------------------------

# Each control's "left top width height" in the client area, in device pixels.
declare -A CONTROL_AT=()

# Where the window, built in the viewer's environment, puts WINDOW_CONTROLS:
# measured once per case by control_geometry (off screen, before a click or a
# crop needs it), kept in controls.txt. A control the window lacks fails the
# case by its name, before anything is clicked in the wrong place.
find_controls() {
  local name rect
  [ -x "${CONTROL_GEOMETRY:-}" ] ||
    fail "expected CONTROL_GEOMETRY to name the built control_geometry (tests/CMakeLists.txt sets it); it is \"${CONTROL_GEOMETRY:-}\""
  env "${VIEWER_ENV[@]}" QT_QPA_PLATFORM=offscreen "$CONTROL_GEOMETRY" "${WINDOW_CONTROLS[@]}" \
    >"$ART/controls.txt" 2>"$ART/controls-stderr.txt" ||
    fail "expected the window to have the controls the case clicks and crops (${WINDOW_CONTROLS[*]});" \
      "$(grep -h '^control_geometry:' "$ART/controls-stderr.txt" || cat "$ART/controls-stderr.txt")"
  while read -r name rect; do CONTROL_AT[$name]=$rect; done <"$ART/controls.txt"
}

# control_rect NAME: "left top width height" of a control in WINDOW_CONTROLS.
control_rect() {
  [ -n "${CONTROL_AT[$1]:-}" ] || {
    echo "control_rect: $1 was not measured; add it to WINDOW_CONTROLS (lib.sh)" >&2
    return 1
  }
  echo "${CONTROL_AT[$1]}"
}

# control_centre NAME: "x y", the middle of a control, in the client area.
control_centre() {
  set -- $(control_rect "$1")
  echo "$(($1 + $3 / 2)) $(($2 + $4 / 2))"
}

# control_crop NAME: the control's part of a window screenshot, as a crop.
control_crop() {
  set -- $(control_rect "$1")
  echo "${3}x${4}+${1}+${2}"
}

# screen_crop NAME...: the smallest rectangle holding these controls, as a
# crop of a screenshot of the whole screen.
screen_crop() {
  local name x y w h left=1000000 top=1000000 right=0 bottom=0
  for name in "$@"; do
    read -r x y w h <<<"$(control_rect "$name")"
    left=$((x < left ? x : left)) top=$((y < top ? y : top))
    right=$((x + w > right ? x + w : right)) bottom=$((y + h > bottom ? y + h : bottom))
  done
  set -- $(geometry "$MAIN")
  echo "$((right - left))x$((bottom - top))+$(($3 + left))+$(($4 + top))"
}

# control_size NAME: "width height".
control_size() { control_rect "$1" | cut -d' ' -f3-4; }

# wait_box TITLE: the box's id in BOX, or fails.
found_box() { BOX=$(box_window "$1"); }

wait_box() {
  BOX=
  wait_until 60 found_box "$1" || {
    shot_root no-box
    fail "expected a message box titled \"$1\" within 60 s; none appeared"
  }
}

# Any message box, whatever its title; its id in BOX, or fails.
found_dialog() { found_box '.*'; }

wait_dialog() {
  BOX=
  wait_until "$1" found_dialog || {
    viewer_running || fail "expected a message box; the viewer ended without one (stderr: $(cat "$ART/stderr.txt"))"
    shot_root no-box
    fail "expected a message box within $1 s; none appeared (no-box.png)"
  }
}

# geometry WINDOW: "width height left top" on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w, h, x, y}'
}

# The GL child window of the main window: "width height left top".
gl_view_geometry() {
  local child
  child=$(xwininfo -children -id "$MAIN" | awk '/^ +0x[0-9a-f]+ / {print $1; exit}')
  [ -n "$child" ] && geometry "$child"
}

# The view as the user sees it: the GL window once there is one, else Pic1's place.
view_crop() {
  local g
  g=$(gl_view_geometry) || true
  if [ -n "$g" ]; then
    set -- $g
    echo "${1}x${2}+${3}+${4}"
  else
    set -- $(geometry "$MAIN") $(control_rect Pic1)
    echo "${7}x${8}+$(($3 + $5))+$(($4 + $6))"
  fi
}

# The GL window where the window puts Pic1: else the measured places are not
# the window's, and every click and crop would miss.
view_on_pic1() {
  local g
  g=$(gl_view_geometry) || return 1
  set -- $g $(geometry "$MAIN")
  VIEW_SEEN="$(($3 - $7)),$(($4 - $8)) ($1 x $2)"
  set -- $(control_rect Pic1)
  [ "$VIEW_SEEN" = "$1,$2 ($3 x $4)" ]
}

expect_view_on_pic1() {
  VIEW_SEEN=none
  wait_until 10 view_on_pic1 || {
    set -- $(control_rect Pic1)
    fail "expected the GL view where the window puts Pic1, at $1,$2 ($3 x $4) in the client area (controls.txt); it is at $VIEW_SEEN"
  }
}

# Parts of the view, as crops of a view screenshot: TOP_QUARTER looks above
# the horizon, LOW_QUARTER below it, LOW_TENTH at the ground nearby.
view_parts() {
  local g w h
  g=$(view_crop)
  w=${g%%x*}
  h=${g#*x}
  h=${h%%+*}
  TOP_QUARTER=${w}x$((h / 4))+0+0
  LOW_QUARTER=${w}x$((h / 4))+0+$((h - h / 4))
  LOW_TENTH=${w}x$((h / 10))+0+$((h - h / 10))
}

# Dismisses a box as a user would: pointer over it, Return.
press_ok() {
  local title try
  title=$(xdotool getwindowname "$BOX" 2>/dev/null) || title='.*'
  # While a box opens, the toolkit may replace its X window by another of the
  # same title; a Return sent to the first is then lost, so the box shown
  # afterwards gets the key too.
  for try in 1 2 3; do
    set -- $(geometry "$BOX")
    xdotool mousemove $(($3 + $1 / 2)) $(($4 + $2 / 2))
    xdotool key Return
    wait_until 30 bash -c "! xwininfo -id $BOX 2>/dev/null | grep -q IsViewable" ||
      fail "expected the box to close after Return; it is still shown"
    sleep 0.3
    BOX=$(box_window "$title") || return 0
  done
  fail "expected the box \"$title\" to close after Return; it came back $try times"
}

# --- screenshots ----------------------------------------------------------------

shot_root() { import -window root "$ART/$1.png"; }

# shot_view NAME: the view's part of the screen, as NAME.png.
shot_view() { import -window root -crop "$(view_crop)" +repage "$ART/$1.png"; }

# rmse A B: compare's normalised RMSE of two screenshots (1 when sizes differ).
rmse() {
  local out
  out=$(compare -metric RMSE "$ART/$1.png" "$ART/$2.png" null: 2>&1) || true
  case $out in
    *"("*")"*) out=${out#*(}; echo "${out%)*}" ;;
    *) echo 1 ;;
  esac
}

# rmse_in A B CROP: as rmse, over the crop CROP (WxH+X+Y) of both pictures
# alone: two landscapes under one sky differ below the horizon.
rmse_in() {
  local out
  convert "$ART/$1.png" -crop "$3" +repage "$ART/.crop-a.png"
  convert "$ART/$2.png" -crop "$3" +repage "$ART/.crop-b.png"
  out=$(compare -metric RMSE "$ART/.crop-a.png" "$ART/.crop-b.png" null: 2>&1) || true
  rm -f "$ART/.crop-a.png" "$ART/.crop-b.png"
  case $out in
    *"("*")"*) out=${out#*(}; echo "${out%)*}" ;;
    *) echo 1 ;;
  esac
}

# view_still NAME: a new screenshot of the view agrees with NAME.png; else
# it becomes NAME.png, for the next try to compare with.
view_still() {
  shot_view "$1.next"
  if fcheck "$(rmse "$1" "$1.next") < $STILL_RMSE"; then
    rm -f "$ART/$1.next.png"
    return 0
  fi
  mv "$ART/$1.next.png" "$ART/$1.png"
  return 1
}

# shot_settled NAME: waits until two screenshots of the view in a row agree,
# so the frame on screen is no longer changing.
shot_settled() {
  shot_view "$1"
  sleep "$SHOT_INTERVAL"
  wait_until --every "$SHOT_INTERVAL" 30 view_still "$1" ||
    fail "expected the view to settle once input stopped; it kept changing for 30 s (see $1.png)"
}

# shot_changed NAME FROM WHAT: after WHAT, input that must change the view,
# waits until it differs from FROM.png and then until it settles, as NAME.png.
# On a busy machine the frame before the input can stay on screen longer than
# shot_settled's interval, and would settle as well as the new one.
view_differs() {
  shot_view "$2"
  fcheck "$(rmse "$1" "$2") > $CHANGED_RMSE"
}

shot_changed() {
  wait_until 30 view_differs "$2" "$1" ||
    fail "expected $3 to change the view within 30 s; it still looks as $2.png (RMSE $(rmse "$2" "$1"), $1.png)"
  shot_settled "$1"
}

# view_like NAME AS: the view now (taken as NAME.png) looks like AS.png.
view_like() { shot_view "$1" && fcheck "$(rmse "$2" "$1") < $CHANGED_RMSE"; }

# shot_like NAME AS: after input that must bring back the view of AS.png,
# waits (at most 30 s) for it before the view is taken as settled: a busy
# machine may show the frame from before the input for a while. The case
# then judges the settled view.
shot_like() {
  wait_until 30 view_like "$1" "$2" || true
  shot_settled "$1"
}

# window_holds_view: the main window holds the whole GL view.
window_holds_view() {
  set -- $(gl_view_geometry) $(geometry "$MAIN")
  [ $(($3 + $1)) -le $(($7 + $5)) ] && [ $(($4 + $2)) -le $(($8 + $6)) ]
}

# shot_whole_view NAME WHAT: after WHAT the main window holds the whole GL
# view (a window manager may take a moment to let it grow); the settled view
# is shot as NAME.png, and its far edges, cut from the screen, show the
# scene: sky at the top of its right edge, ground along its bottom. A view
# clipped at the window's edge would show the screen behind it there.
shot_whole_view() {
  local s w h
  wait_until 10 window_holds_view || {
    set -- "$1" "$2" $(gl_view_geometry) $(geometry "$MAIN")
    fail "expected the window to hold the whole view after $2; the view is $3 x $4 at $5, $6, the window $7 x $8 at $9, ${10}"
  }
  shot_settled "$1"
  read -r w h <<<"$(identify -format '%w %h' "$ART/$1.png")"
  s=$(stats "$ART/$1.png" "8x$((h / 4))+$((w - 8))+0")
  bluish "$s" || fail "expected sky at the top of the view's right edge after $2; mean r g b, spread there: $s ($1.png)"
  s=$(stats "$ART/$1.png" "${w}x8+0+$((h - 8))")
  ! bluish "$s" && set -- $s && fcheck "$4 > 0.01" ||
    fail "expected ground along the view's bottom edge after $2; mean r g b, spread there: $s ($1.png)"
}

# window_size_is "W H": the main window's size.
window_size_is() { [ "$(geometry "$MAIN" | cut -d' ' -f1-2)" = "$1" ]; }

# stats IMAGE [CROP]: "red green blue spread" means and standard deviation, 0..1.
stats() {
  local crop=()
  [ $# -gt 1 ] && crop=(-crop "$2" +repage)
  convert "$1" "${crop[@]}" -format \
    '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:standard_deviation]' info:
}

# Channel order, strongest first, of an "r g b ..." triple: e.g. "gbr".
channel_order() {
  echo "$1" | awk '{ printf "%s\n%s\n%s\n", $1 " r", $2 " g", $3 " b" }' |
    sort -gr | awk '{ printf "%s", $2 } END { print "" }'
}

bluish() { set -- $1; fcheck "$3 - $1 > 0.15"; }

light_blue() { set -- $1; fcheck "$1 > 0.72 && $1 < 0.78 && $2 > 0.72 && $2 < 0.78 && $3 > 0.97 && $4 < 0.01"; }

# A drawn scene: neither Pic1's light blue nor a uniform blank, and the ground
# nearby not dark. The view is cut from the screen, so a box lying over it is
# in the shot: a box of start-up comes while the view is still black, and its
# light edge over the view's bottom passes for lit, varied ground. A shot
# taken while a box is shown is therefore no scene; a box stays until it is
# dismissed, so one not shown after the shot was not in it.
scene_drawn() {
  shot_view first-frame || return 1
  ! box_window '.*' >/dev/null || return 1
  local s g
  s=$(stats "$ART/first-frame.png") || return 1
  ! light_blue "$s" && set -- $s && fcheck "$4 > 0.03" || return 1
  view_parts
  g=$(stats "$ART/first-frame.png" "$LOW_TENTH") || return 1
  set -- $g
  fcheck "($1 + $2 + $3) / 3 > $GROUND_LIGHT_MIN"
}

# The wait for the scene ends early on a box or on the viewer's end.
scene_or_stop() { box_window '.*' >/dev/null || viewer_ended || scene_drawn; }

# look_level_on_scene: the pointer moved to the view's centre (a look level
# along the heading), and whether the scene is drawn or the wait is over. The
# start place over imported land is taken once its scene is built, angles and
# all, and may look down on an even plain: a wait on it with this keeps
# turning the view level, so the sky shows over any ground.
look_level_on_scene() {
  point_at_view 0 1
  point_at_view 0 0
  scene_or_stop
}

# wait_level_scene: the wait for the scene, looking level; and once it is in,
# level again, as a turn made while it was built gives way to its start view.
wait_level_scene() {
  wait_until 60 look_level_on_scene
  wait_scene
  point_at_view 0 1
  point_at_view 0 0
}

wait_scene() {
  wait_until 60 scene_or_stop
  viewer_running || fail "expected the landscape; the viewer ended (stderr: $(cat "$ART/stderr.txt"))"
  if box_window '.*' >/dev/null; then
    shot_root box-instead
    fail "expected the landscape; a message box is shown instead (box-instead.png, stderr: $(cat "$ART/stderr.txt"))"
  fi
  if scene_drawn; then
    expect_view_on_pic1
    return 0
  fi
  local s g
  s=$(stats "$ART/first-frame.png")
  if light_blue "$s"; then
    fail "expected the landscape within 60 s; the view is still light blue (mean r g b, spread: $s; first-frame.png)"
  fi
  view_parts
  g=$(stats "$ART/first-frame.png" "$LOW_TENTH")
  fail "expected the landscape within 60 s; the view is uniform or its ground dark (mean r g b, spread: $s; ground: $g; first-frame.png)"
}

# --- input ----------------------------------------------------------------------

# The pointer at the view's centre, plus an offset.
point_at_view() {
  set -- $(view_crop | tr 'x+' '  ') "${1:-0}" "${2:-0}"
  xdotool mousemove $(($3 + $1 / 2 + $5)) $(($4 + $2 / 2 + $6))
}

# click_in_window X Y [CLICK-ARG...]: clicks at a place in the main window's
# client area, in pixels (the arguments go to xdotool's click).
click_in_window() {
  local x=$1 y=$2
  shift 2
  set -- $(geometry "$MAIN") "$@"
  local left=$3 top=$4
  shift 4
  xdotool mousemove $((left + x)) $((top + y)) click "$@" 1
}

# click_control NAME [CLICK-ARG...]: a click in the middle of a control.
click_control() { click_in_window $(control_centre "$1") "${@:2}"; }

# --- reading boxes -------------------------------------------------------------

# A box's text is read through the accessibility tree, as a screen reader
# reads it: a screenshot of the box may catch another window in its place,
# and OCR misreads. pyatspi is a package of the system's Python, not of one on
# the PATH.
ATSPI_PYTHON=/usr/bin/python3
BOX_TEXT=$here/box_text.py
# How long one reading of the tree may take.
BOX_READ_S=15
# How long a box just mapped may take to be in the tree with its text.
BOX_SAYS_S=30

# The session bus, once started: its dbus-daemon's process.
BUS_PID=

# A private session bus, ended with the case: its address is exported for
# the viewer and the readers. The accessibility bus and its registry, which
# the session bus starts when first asked, are asked for here, so a viewer
# started next finds them running; they end when the session bus does. The
# bus runs as the viewer's user (RUN_AS): it lets in its own user alone.
start_session_bus() {
  [ -z "$BUS_PID" ] || return 0
  command -v dbus-daemon >/dev/null || fail "expected dbus-daemon (package dbus-daemon); it is not installed"
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "expected the accessibility bus (package at-spi2-core); it is not installed"
  "$ATSPI_PYTHON" -c 'import pyatspi' 2>/dev/null || fail "expected pyatspi (package python3-pyatspi); $ATSPI_PYTHON cannot import it"
  # run_as_other_user made it for the other user already.
  [ -d "$WORK/runtime" ] || mkdir -m 700 "$WORK/runtime"
  export XDG_RUNTIME_DIR=$WORK/runtime
  unset AT_SPI_BUS_ADDRESS
  local out
  out=$("${RUN_AS[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1 2>>"$ART/bus.txt") ||
    fail "expected a session bus; dbus-daemon said: $(cat "$ART/bus.txt")"
  export DBUS_SESSION_BUS_ADDRESS=${out%%$'\n'*}
  BUS_PID=${out##*$'\n'}
  # The bus goes first, then the case's own clean-up stops the viewer and the server.
  at_exit 'kill "$BUS_PID" 2>/dev/null'
  timeout "$BOX_READ_S" "${RUN_AS[@]}" "$ATSPI_PYTHON" -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' \
    2>>"$ART/bus.txt" || fail "expected the accessibility registry to answer within $BOX_READ_S s (bus.txt)"
}

# The viewer's environment for the accessibility tree: on whether or not a
# screen reader has asked for it.
VIEWER_ACCESSIBLE=()

# reads_boxes: the case reads message boxes, so the viewer it starts next is
# put on the accessibility bus. After run_as_other_user, where a case calls it.
reads_boxes() {
  start_session_bus
  VIEWER_ACCESSIBLE=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
}

# box_text: the text of the box shown (BOX), its labels as the viewer's
# accessibility tree gives them, lower case, blanks squeezed, the case's
# folder written WORK; kept in box.txt.
box_text() {
  local title text
  title=$(xdotool getwindowname "$BOX" 2>/dev/null) || title=
  text=$(timeout "$BOX_READ_S" "${RUN_AS[@]}" "$ATSPI_PYTHON" - "$APP_PID" "$title" <"$BOX_TEXT" 2>>"$ART/box-read.txt") ||
    return 1
  # The paths the box names lie in the case's folder, whose name holds the
  # case's ("heightmap_fifo"): the words looked for must be the message's own.
  text=${text//"$WORK"/WORK}
  printf '%s\n' "$text" | tr '[:upper:]' '[:lower:]' | tr -s '[:space:]' ' ' | tee "$ART/box.txt"
}

# box_says WORDS...: each word (lower case) somewhere in the box as read now;
# the text in BOX_READ, the first word missing in BOX_MISSING.
box_says() {
  local word
  BOX_READ=$(box_text) || true
  BOX_MISSING=
  for word in "$@"; do
    case $BOX_READ in
      *"$word"*) ;;
      *) BOX_MISSING=$word && return 1 ;;
    esac
  done
}

# expect_box_says WORDS...: each word (lower case) somewhere in the box. A box
# just mapped may not be in the tree yet: it is read again until it is.
expect_box_says() {
  [ -n "$BUS_PID" ] || fail "expect_box_says reads the box through the accessibility bus; the case calls reads_boxes before start_viewer"
  wait_until --every "$SHOT_INTERVAL" "$BOX_SAYS_S" box_says "$@" || {
    shot_root box-unread
    fail "expected the box to say \"$BOX_MISSING\"; it reads \"$BOX_READ\" (box.txt; box-read.txt; box-unread.png)"
  }
}
