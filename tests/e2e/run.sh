#!/usr/bin/env bash
# run.sh CASE: one end-to-end case on the real viewer (see lib.sh); run.sh data
# generates the data folder that the cases copy.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
E2E_TOOLS=$here/../../tools
. "$here/lib.sh"

# --- the window on the default data -------------------------------------------

case_window() {
  make_folder
  start_viewer
  wait_main_window
  local g
  g=$(geometry "$MAIN")
  set -- $g
  [ "$1x$2" = 765x697 ] || fail "expected a client area of 765 x 697 px; it is $1 x $2"
  pass "window \"Quarvel\", 765 x 697"

  wait_scene
  shot_settled scene
  local whole sky ground
  view_parts
  whole=$(stats "$ART/scene.png")
  set -- $whole
  fcheck "$4 > 0.03" || fail "expected a view with detail; it is nearly uniform (mean r g b, spread: $whole)"

  # The upper quarter looks above the horizon, the lowest tenth at the ground nearby.
  sky=$(stats "$ART/scene.png" "$TOP_QUARTER")
  ground=$(stats "$ART/scene.png" "$LOW_TENTH")
  bluish "$sky" || fail "expected sky (blue) in the upper part of the view; mean r g b there: $sky (scene.png)"
  ! bluish "$ground" || fail "expected ground in the lower part of the view; it is bluish: $ground (scene.png)"

  # Colours as in the data: the sky picture above its horizon, the terrain picture below.
  local want_sky want_ground
  set -- $(identify -format '%w %h' "$WORK/terrain/sky.bmp")
  want_sky=$(channel_order "$(stats "$WORK/terrain/sky.bmp" "${1}x$(($2 / 2))+0+0")")
  want_ground=$(channel_order "$(stats "$WORK/terrain/ba.jpg")")
  [ "$(channel_order "$sky")" = "$want_sky" ] ||
    fail "expected the sky's colour channels in the order $want_sky (as in sky.bmp); seen $(channel_order "$sky") ($sky)"
  [ "$(channel_order "$ground")" = "$want_ground" ] ||
    fail "expected the ground's colour channels in the order $want_ground (as in ba.jpg); seen $(channel_order "$ground") ($ground)"
  pass "landscape drawn: sky $sky above, ground $ground below"

  # The whole window as documentation, checked to hold the settled view.
  import -window "$MAIN" "$ART/viewer.png"
  convert "$ART/viewer.png" -crop "$(control_crop Pic1)" +repage "$ART/viewer-view.png"
  local r
  r=$(rmse scene viewer-view)
  fcheck "$r < $STILL_RMSE" || fail "expected the window screenshot to show the view as on screen; RMSE $r (viewer.png)"
  if [ "${QUARVEL_UPDATE_SCREENSHOT:-}" = 1 ]; then
    mkdir -p "$QUARVEL_SOURCE_DIR/docs"
    cp "$ART/viewer.png" "$QUARVEL_SOURCE_DIR/docs/screenshot.png"
    pass "docs/screenshot.png updated"
  fi
}

# --- steering -----------------------------------------------------------------

# The keys with what they do; right Shift makes each five times faster.
STEERING_KEYS=(
  "KP_8:keypad 8 (north)"
  "Up:Up (forward)"
  "Prior:Page Up (rise)"
)


case_steering() {
  make_folder
  start_viewer
  wait_main_window
  wait_scene
  # Looking level along the heading the view starts with; the click gives it the focus.
  point_at_view
  xdotool click 1
  shot_settled start

  local entry key what from=start r
  for entry in "${STEERING_KEYS[@]}"; do
    key=${entry%%:*}
    what=${entry#*:}
    hold_until_changed "$key" "$what" "$from"
    # Settling also shows that the motion stops with the key.
    shot_settled "after-$key"
    r=$(rmse "$from" "after-$key")
    fcheck "$r > $CHANGED_RMSE" ||
      fail "expected $what to leave the view moved; RMSE against $from.png is $r (after-$key.png)"
    pass "$what moves the view (RMSE $r), and it stops when released"
    from=after-$key
  done
}

# --- mouse look ----------------------------------------------------------------

case_mouse_look() {
  make_folder
  start_viewer
  wait_main_window
  wait_scene
  point_at_view
  shot_settled centre
  view_parts

  local r s
  point_at_view 150 0
  shot_changed right centre "the pointer right of the centre"
  r=$(rmse centre right)
  fcheck "$r > $CHANGED_RMSE" || fail "expected the pointer right of the centre to turn the view; RMSE $r (right.png)"
  pass "pointer to the right turns the view (RMSE $r)"

  point_at_view 0 150
  shot_changed down right "the pointer low in the view"
  s=$(stats "$ART/down.png" "$TOP_QUARTER")
  ! bluish "$s" || fail "expected the pointer low in the view to look down at the ground; the upper part is sky: $s (down.png)"
  pass "pointer low looks down: ground at the top ($s)"

  point_at_view 0 -150
  shot_changed up down "the pointer high in the view"
  s=$(stats "$ART/up.png" "$LOW_QUARTER")
  bluish "$s" || fail "expected the pointer high in the view to look up at the sky; the lower part is $s (up.png)"
  pass "pointer high looks up: sky at the bottom ($s)"

  # Absolute, not incremental: the same place gives the same picture.
  point_at_view
  shot_changed back up "the pointer back at the centre"
  r=$(rmse centre back)
  fcheck "$r < $STILL_RMSE" || fail "expected the pointer back at the centre to give the first view again; RMSE $r (centre.png, back.png)"
  pass "pointer back at the centre gives the first view again"
}

# --- zoom buttons ----------------------------------------------------------------

# The band under the view: the instruction text and the loading bar.
BAND_CONTROLS=(Label19 Shape1)

expect_gl_size() {
  local g
  if ! wait_until 30 bash -c "[ \"\$(xwininfo -children -id $MAIN | grep -c ' $1+')\" -ge 1 ]"; then
    viewer_running || fail "expected the GL view to be $1 px after $2; the viewer ended (stderr: $(cat "$ART/stderr.txt"))"
    g=$(gl_view_geometry || true)
    set -- "$1" "$2" ${g:-none none}
    fail "expected the GL view to be $1 px after $2; it is $3 x $4"
  fi
}

case_zoom() {
  make_folder
  start_viewer
  wait_main_window
  wait_scene
  local start band window
  start=$(control_size Pic1)
  start=${start/ /x}
  window=$(geometry "$MAIN" | cut -d' ' -f1-2)
  band=$(screen_crop "${BAND_CONTROLS[@]}")
  shot_root before
  convert "$ART/before.png" -crop "$band" +repage "$ART/band-before.png"

  click_control Command1  # "+"
  expect_gl_size 664x500 '"+"'
  shot_whole_view enlarged '"+"'
  shot_root enlarged-screen
  convert "$ART/enlarged-screen.png" -crop "$band" +repage "$ART/band-enlarged.png"
  local r s
  r=$(rmse band-before band-enlarged)
  s=$(stats "$ART/band-enlarged.png")
  fcheck "$r > 0.05" || fail "expected the enlarged view to cover the band under it; it looks as before (RMSE $r, band-enlarged.png)"
  ! bluish "$s" && set -- $s && fcheck "$4 < 0.1" ||
    fail "expected ground drawn over the band under the old view; mean r g b, spread there: $s (band-enlarged.png)"
  pass "\"+\" makes the view 664 x 500, the window grows to show it whole, and it covers the band under it ($s)"

  click_control Command2  # "-"
  expect_gl_size "$start" '"-"'
  wait_until 30 band_back "$band" || {
    r=$(rmse band-before band-after)
    fail "expected the band under the view to look as before after \"-\"; RMSE $r (band-after.png)"
  }
  wait_until 10 window_size_is "$window" ||
    fail "expected the window ${window/ / x } again after \"-\"; it is $(geometry "$MAIN" | cut -d' ' -f1-2)"
  pass "\"-\" makes the view ${start/x/ x } and the window ${window/ / x } again, and the panel under the view shows again"
}

# Thirty clicks on "+": the view grows only while the window that holds it
# fits on the 1280 x 1024 screen, to 956 x 720 in a window 1168 x 748 (the
# next, 1147 x 864, would need a window 1359 wide), and the viewer goes on
# drawing.
case_zoom_limit() {
  make_folder
  start_viewer
  wait_main_window
  wait_scene
  click_control Command1 --repeat 30 --delay 30  # "+"
  expect_gl_size 956x720 '30 clicks on "+"'
  viewer_running || fail "expected the viewer to run on after 30 clicks on \"+\"; it ended (stderr: $(cat "$ART/stderr.txt"))"
  shot_whole_view limit '30 clicks on "+"'
  set -- $(geometry "$MAIN")
  [ "$1" -le 1280 ] && [ "$2" -le 1024 ] || fail "expected the window no larger than the 1280 x 1024 screen; it is $1 x $2"
  # Still drawing: the pointer turns the view.
  point_at_view -300 -150
  shot_settled left
  point_at_view -100 -150
  shot_changed right left "the pointer moved right"
  local r
  r=$(rmse left right)
  fcheck "$r > $CHANGED_RMSE" || fail "expected the pointer to turn the enlarged view; RMSE $r (left.png, right.png)"
  set -- $(gl_view_geometry)
  pass "30 clicks on \"+\": the GL view stops at $1 x $2, shown whole, the viewer draws on (peak memory $(peak_memory_kb) kB)"
}

# band_back CROP: the band looks as before the zoom.
band_back() {
  shot_root after
  convert "$ART/after.png" -crop "$1" +repage "$ART/band-after.png"
  fcheck "$(rmse band-before band-after) < $STILL_RMSE"
}

# --- closing -----------------------------------------------------------------------

case_close() {
  make_folder
  start_viewer
  wait_main_window
  wait_scene
  close_viewer
  [ "$EXIT_STATUS" -eq 0 ] || fail "expected exit status 0 after closing the window; it was $EXIT_STATUS"
  expect_no_process_left
  pass "closing the window ends the viewer with status 0"
}

# --- the display lost -------------------------------------------------------------

# The X server killed while the viewer flies, in RUNS runs (20 unless set),
# each on a server of its own: the viewer ends within 5 s with status 1, not
# a signal's, the one line saying the display was lost, and no core. Both
# the window's thread and the render thread see the connection break; the
# one that sees it first ends the run.
case_display_lost() {
  make_folder
  ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"
  local run display cores
  for run in $(seq 1 "${RUNS:-20}"); do
    [ "$run" -eq 1 ] || start_xvfb
    display=$DISPLAY
    start_viewer
    wait_main_window
    wait_scene
    xdotool keydown Up
    sleep "0.$((RANDOM % 10))"
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true  # collected here, where bash's "Killed" goes unsaid
    wait_exit 5 "the X server's end (run $run)"
    stop_xvfb
    [ "$EXIT_STATUS" -eq 1 ] ||
      fail "run $run: expected exit status 1 once the X server was killed; it was $EXIT_STATUS (stderr: $(cat "$ART/stderr.txt"))"
    expect_one_stderr_line "in run $run"
    expect_stderr_line "quarvel: the connection to the display $display was lost \\(.+\\)"
    cores=$(find "$WORK" -maxdepth 1 -name 'core*' | wc -l)
    [ "$cores" -eq 0 ] || fail "run $run: expected no core file; there are $cores in $WORK"
    expect_no_process_left
  done
  pass "the X server killed while flying, $run runs: each ended within 5 s, status 1, one line, no core"
}

# --- failure paths -------------------------------------------------------------------

# expect_stderr_line PATTERN: an extended regular expression for one whole line.
expect_stderr_line() {
  grep -Eq "^$1\$" "$ART/stderr.txt" ||
    fail "expected a line on stderr matching \"$1\"; stderr was: $(cat "$ART/stderr.txt")"
}

# expect_stderr_is LINE: that very line on stderr.
expect_stderr_is() {
  grep -Fxq -- "$1" "$ART/stderr.txt" || fail "expected the line \"$1\" on stderr; stderr was: $(cat "$ART/stderr.txt")"
}

# Exactly one line on stderr: the program's own, nothing of the libraries'.
expect_one_stderr_line() {
  local lines
  lines=$(wc -l <"$ART/stderr.txt")
  [ "$lines" -eq 1 ] || fail "expected one line on stderr${1:+ $1}; there were $lines: $(cat "$ART/stderr.txt")"
}

# Return on the box that refused the data: the viewer ends with status 1.
ok_ends_with_status_1() {
  press_ok
  wait_exit 30 "Return on the box"
  [ "$EXIT_STATUS" -eq 1 ] || fail "expected exit status 1 after Return; it was $EXIT_STATUS"
}

# expect_no_data_report PROBLEM: stderr is the message naming every folder
# looked in, in order, the case's own terrain/ with PROBLEM; none of the
# others exists.
expect_no_data_report() {
  local expected
  expected=$(printf '%s\n' \
    "quarvel: no data folder (one holding heightmap.raw and ba.jpg) was found; looked in, in order:" \
    "  $WORK/terrain: $1" \
    "  $XDG_DATA_HOME/quarvel/terrain: does not exist")
  [ "$(cat "$ART/stderr.txt")" = "$expected" ] ||
    fail "expected stderr to name every folder looked in:"$'\n'"$expected"$'\n'"it was:"$'\n'"$(cat "$ART/stderr.txt")"
}

case_no_picture() {
  make_folder
  rm "$WORK/terrain/ba.jpg"
  reads_boxes
  start_viewer
  # A viewer started from a desktop menu has no terminal: the box tells it.
  wait_dialog 60
  expect_box_says "ba.jpg" "no data folder" "does not exist"
  ok_ends_with_status_1
  expect_no_data_report "holds no ba.jpg"
  expect_no_process_left
  pass "without the terrain picture: a box naming every folder looked in, status 1"
}

case_no_sky() {
  make_folder
  rm "$WORK/terrain/sky.bmp"
  reads_boxes
  start_viewer
  wait_box "Texture Load Error"
  expect_box_says "missing texture" "sky.bmp"
  press_ok
  viewer_running || fail "expected the viewer to go on after OK; it ended"
  wait_main_window
  wait_scene
  shot_settled scene
  local ground sky
  view_parts
  ground=$(stats "$ART/scene.png" "$LOW_TENTH")
  sky=$(stats "$ART/scene.png" "$TOP_QUARTER")
  ! bluish "$ground" || fail "expected ground in the lower part of the view; it is bluish: $ground (scene.png)"
  ! bluish "$sky" || fail "expected no sky picture above the horizon; the upper part is blue: $sky (scene.png)"
  pass "without the sky bitmap: the box, then the landscape under a plain sky"
}

# --- spoilt data files ------------------------------------------------------------

# le16 N, le32 N: little-endian bytes.
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# bmp_header WIDTH HEIGHT PIXEL-BYTES: the 54 bytes before a 24-bit bottom-up
# picture's pixels, which follow at once.
bmp_header() {
  printf BM
  le32 $((54 + $3)); le32 0; le32 54
  le32 40; le32 "$1"; le32 "$2"; le16 1; le16 24; le32 0; le32 "$3"; le32 2835; le32 2835; le32 0; le32 0
}

# spoil FILE HOW: puts something else in place of terrain/FILE.
spoil() {
  local f=$WORK/terrain/$1 half
  case $2 in
    fifo) rm "$f"; mkfifo "$f" ;;
    folder) rm "$f"; mkdir "$f" ;;
    zero) rm "$f"; ln -s /dev/zero "$f" ;;
    short) head -c 1000 "$E2E_DATA/$1" >"$f" ;;
    half) half=$(($(stat -c %s "$f") / 2)); truncate -s "$half" "$f" ;;
    unreadable) chmod 000 "$f"; run_as_other_user ;;
    sparse) bmp_header 8 4 96 >"$f"; truncate -s 3G "$f" ;;  # an 8 x 4 picture, then 3 GB of holes
    huge) bmp_header 2147483647 2147483647 0 >"$f" ;;
    *) fail "spoil: no way \"$2\"" ;;
  esac
}

# expect_stderr_says FILE PHRASE: a line of the report naming FILE with PHRASE.
expect_stderr_says() {
  grep -F -- "$1: " "$ART/stderr.txt" | grep -qF -- "$2" ||
    fail "expected a line on stderr naming $1 with \"$2\"; stderr was: $(cat "$ART/stderr.txt")"
}

# The files without which the viewer cannot start, and what they are turned
# into: FILE HOW, what the box says (lower case, as read back), the report's
# problem phrase.
FATAL_CASES=(
  "short_heightmap|heightmap.raw short|1000|"
  "heightmap_fifo|heightmap.raw fifo|fifo|is not a regular file (it is a FIFO)"
  "heightmap_folder|heightmap.raw folder|directory|is a directory"
  "heightmap_unreadable|heightmap.raw unreadable|permission denied|cannot be opened: Permission denied"
  "picture_folder|ba.jpg folder|directory|is a directory"
  "picture_fifo|ba.jpg fifo|fifo|is not a regular file (it is a FIFO)"
  "picture_device|ba.jpg zero|character device|is not a regular file (it is a character device)"
  "picture_unreadable|ba.jpg unreadable|permission denied|cannot be opened: Permission denied"
  "picture_truncated|ba.jpg half|cut short|is cut short"
)

# fatal_case NAME: the viewer shows a box naming the file and the problem, and
# after Return ends with a non-zero status.
fatal_case() {
  local entry how word phrase file
  for entry in "${FATAL_CASES[@]}"; do
    [ "${entry%%|*}" = "$1" ] && break
  done
  IFS='|' read -r _ how word phrase <<<"$entry"
  file=${how%% *}
  make_folder
  spoil $how
  reads_boxes
  start_viewer
  # Nothing may hang on the file: the box comes in the time a start-up takes.
  wait_dialog 60
  expect_box_says "$file" ${word:+"$word"}
  press_ok
  wait_exit 30 "Return on the box"
  [ "$EXIT_STATUS" -ne 0 ] || fail "expected a non-zero exit status after Return; it was 0"
  expect_stderr_says "terrain/$file" "$phrase"
  expect_no_process_left
  pass "$file ($how): box naming it${word:+ (\"$word\")}, stderr \"terrain/$file: ${phrase:-...}\", status $EXIT_STATUS"
}

for entry in "${FATAL_CASES[@]}"; do
  eval "case_${entry%%|*}() { fatal_case ${entry%%|*}; }"
done

# --- the data folder itself -------------------------------------------------------

# The folder's problem is told once, by its full path, before any file in it
# is looked for: CASE|HOW|what the box says (lower case)|the report's problem.
FOLDER_CASES=(
  "terrain_file|file|not a folder|is not a folder (it is a regular file)"
  "terrain_loop|loop|symbolic links|cannot be opened: Too many levels of symbolic links"
  "terrain_unreadable|unreadable|permission denied|cannot be opened: Permission denied"
  "terrain_missing|missing|does not exist|does not exist"
)

# spoil_folder HOW: puts something else in place of terrain/.
spoil_folder() {
  local f=$WORK/terrain
  case $1 in
    file) rm -r "$f"; cp "$E2E_DATA/ba.jpg" "$f" ;;
    loop) rm -r "$f"; ln -s terrain "$f" ;;
    # Given back at the end, so that the case's folder can be removed.
    unreadable) chmod 000 "$f"; at_exit "chmod 755 '$f'"; run_as_other_user ;;
    missing) rm -r "$f" ;;
    *) fail "spoil_folder: no way \"$1\"" ;;
  esac
}

# folder_case NAME: a box naming the folder and its problem, one line on
# stderr, and status 1 after Return.
folder_case() {
  local entry how word phrase
  for entry in "${FOLDER_CASES[@]}"; do
    [ "${entry%%|*}" = "$1" ] && break
  done
  IFS='|' read -r _ how word phrase <<<"$entry"
  make_folder
  spoil_folder "$how"
  reads_boxes
  start_viewer
  wait_dialog 60
  expect_box_says "terrain" "$word" "no data folder"
  ok_ends_with_status_1
  expect_no_data_report "$phrase"
  expect_no_process_left
  pass "terrain ($how): a box (\"$word\") naming every folder looked in, stderr \"$WORK/terrain: $phrase\", status 1"
}

for entry in "${FOLDER_CASES[@]}"; do
  eval "case_${entry%%|*}() { folder_case ${entry%%|*}; }"
done

# --- no display -------------------------------------------------------------------

# refused_without_window WHAT LINE VAR...: the viewer, started with these
# changes to its environment and allowed to dump core, ends within 30 s with
# status 1 and the one LINE on stderr, and leaves no core behind.
refused_without_window() {
  local what=$1 line=$2
  shift 2
  rm -f "$WORK"/core*
  (cd "$WORK" && { ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"; } &&
    exec env "$@" "$WORK/quarvel" >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
  APP_PID=$!
  wait_exit 30
  [ "$EXIT_STATUS" -eq 1 ] || fail "expected exit status 1 $what; it was $EXIT_STATUS (stderr: $(cat "$ART/stderr.txt"))"
  local cores
  expect_one_stderr_line "$what"
  expect_stderr_is "$line"
  cores=$(find "$WORK" -maxdepth 1 -name 'core*' | wc -l)
  [ "$cores" -eq 0 ] || fail "expected no core file $what; there are $cores in $WORK"
  expect_no_process_left
}

# Without DISPLAY: told before Qt is started, whether the X platform is named
# (as the test command names it) or left to Qt's default.
case_no_display() {
  make_folder
  refused_without_window "without DISPLAY" 'quarvel: no display to open the window on (DISPLAY is not set)' \
    -u DISPLAY -u WAYLAND_DISPLAY
  pass "no DISPLAY, the X platform named: one line, status 1, no core"
  refused_without_window "without DISPLAY" 'quarvel: no display to open the window on (DISPLAY is not set)' \
    -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
  pass "no DISPLAY, Qt's default platform: one line, status 1, no core"
  # A platform without a display is Qt's to open, and is not refused.
  (cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$WORK/quarvel" \
    >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
  APP_PID=$!
  sleep 3
  viewer_running || fail "expected the viewer to run on the offscreen platform without DISPLAY; it ended (stderr: $(cat "$ART/stderr.txt"))"
  ! grep -q 'no display' "$ART/stderr.txt" || fail "expected no refusal on the offscreen platform; stderr: $(cat "$ART/stderr.txt")"
  pass "QT_QPA_PLATFORM=offscreen without DISPLAY: not refused"
}

# A display that no server answers: Qt's abort becomes the one line.
case_unreachable_display() {
  make_folder
  # Far above the numbers the test servers take, lowest first.
  local n=4242
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  refused_without_window "on DISPLAY :$n, which no server answers" \
    "quarvel: no display to open the window on (could not connect to display :$n)" -u WAYLAND_DISPLAY DISPLAY=":$n"
  pass "DISPLAY :$n, no server: one line, status 1, no core"
}

# The viewer on the default data peaks near 300 MB; a sky file read whole, or
# a picture allocated as its header declares it, goes far past this.
PEAK_MEMORY_KB=600000
# The sky is loaded before the terrain is built: its box comes within seconds
# of the start, though later on a machine busy with other viewers.
SKY_REPORT_SECONDS=30

# sky_case HOW [PHRASE]: a sky.bmp spoilt by HOW. A box, if any, comes promptly
# and names the sky; after Return the viewer draws the landscape in bounded
# memory. With PHRASE the sky must be refused: reported in a box, and on
# stderr by its path beside the executable.
sky_case() {
  make_folder
  spoil sky.bmp "$1"
  reads_boxes
  start_viewer
  local started=$SECONDS
  wait_main_window
  wait_until "$SKY_REPORT_SECONDS" sky_reported || {
    viewer_running || fail "expected the viewer to run on past the bad sky; it ended (stderr: $(cat "$ART/stderr.txt"))"
    shot_root no-report
    fail "expected a box or the landscape within $SKY_REPORT_SECONDS s; neither came (no-report.png; peak memory $(peak_memory_kb) kB)"
  }
  local waited=$((SECONDS - started)) shown="no box"
  [ $# -lt 2 ] || [ -n "$BOX" ] || fail "expected a box naming the refused sky.bmp; the landscape came without one (first-frame.png)"
  if [ -n "$BOX" ]; then
    expect_box_says "sky.bmp"
    press_ok
    shown="a box"
  fi
  wait_scene
  shot_settled scene
  view_parts
  local ground peak
  ground=$(stats "$ART/scene.png" "$LOW_TENTH")
  ! bluish "$ground" || fail "expected ground in the lower part of the view; it is bluish: $ground (scene.png)"
  [ $# -lt 2 ] || expect_stderr_says "$WORK/terrain/sky.bmp" "$2"
  peak=$(peak_memory_kb)
  [ "$peak" -le "$PEAK_MEMORY_KB" ] ||
    fail "expected the viewer to stay under $PEAK_MEMORY_KB kB; its peak (VmHWM) was $peak kB"
  pass "sky.bmp ($1): $shown after ${waited} s${2:+, stderr \"$2\"}, landscape drawn, peak memory $peak kB"
}

sky_reported() { found_dialog || scene_drawn; }

# A valid header for a small picture: its pixels are read, not the file.
case_sky_sparse() { sky_case sparse; }

case_sky_huge() { sky_case huge "is 2147483647 x 2147483647 pixels"; }

case_sky_folder() {
  sky_case folder "is a directory"
  local sky
  sky=$(stats "$ART/scene.png" "$TOP_QUARTER")
  ! bluish "$sky" || fail "expected no sky picture above the horizon; the upper part is blue: $sky (scene.png)"
  pass "the sky is drawn untextured"
}

# A large picture, its sides no power of two: the loader rescales it for the
# mipmaps. Made here, quickly: a gradient compresses well.
case_picture_large() {
  make_folder
  convert -size 9000x9000 gradient:'#806030-#407030' -quality 60 "$WORK/terrain/ba.jpg" ||
    fail "expected ImageMagick to make a 9000 x 9000 JPEG"
  start_viewer
  wait_main_window
  wait_scene
  shot_settled scene
  view_parts
  local ground
  ground=$(stats "$ART/scene.png" "$LOW_TENTH")
  ! bluish "$ground" || fail "expected ground in the lower part of the view; it is bluish: $ground (scene.png)"
  pass "a 9000 x 9000 ba.jpg: the landscape drawn (ground $ground), peak memory $(peak_memory_kb) kB"
}

# --- ground pictures that declare more than their files hold -------------------

# With nothing but a refused picture, the viewer peaks near 100 MB by the box;
# one that allocated what such a picture declares would pass 1 GB.
REFUSAL_PEAK_KB=400000

# oversized_case FILE PHRASE: tests/data/pictures/FILE as terrain/ba.jpg is
# refused with a box naming it, one line on stderr with PHRASE, a peak memory
# under REFUSAL_PEAK_KB and status 1 after Return. How long the box took from
# the start (start-up included) is reported, not judged.
oversized_case() {
  make_folder
  cp "$QUARVEL_SOURCE_DIR/tests/data/pictures/$1" "$WORK/terrain/ba.jpg"
  local started peak waited
  reads_boxes
  started=$(date +%s%N)
  start_viewer
  wait_dialog 60
  waited=$((($(date +%s%N) - started) / 1000000))
  peak=$(peak_memory_kb)
  expect_box_says "ba.jpg"
  ok_ends_with_status_1
  expect_one_stderr_line
  expect_stderr_says "terrain/ba.jpg" "$2"
  [ "$peak" -le "$REFUSAL_PEAK_KB" ] ||
    fail "expected the viewer to stay under $REFUSAL_PEAK_KB kB; its peak (VmHWM) by the box was $peak kB"
  expect_no_process_left
  pass "$1 ($(stat -c %s "$WORK/terrain/ba.jpg") bytes): box after $waited ms from the start, peak memory $peak kB," \
    "one line \"$(cat "$ART/stderr.txt")\", status 1"
}

case_picture_huge_chunk() { oversized_case huge-text-chunk.png "is cut short: its tEXt chunk declares 950000000 bytes"; }

case_picture_huge_frame() {
  oversized_case claims-16384-square.jpg "declares 16384 x 16384 pixels in 4 bytes of JPEG data"
}

case_no_gl() {
  make_folder
  reads_boxes
  start_viewer QT_XCB_GL_INTEGRATION=none
  wait_box Quarvel
  expect_box_says "opengl window not created"
  press_ok
  wait_exit 30
  [ "$EXIT_STATUS" -ne 0 ] || fail "expected a non-zero exit status after OK; it was 0"
  expect_stderr_line 'quarvel: .*OpenGL.*'
  expect_no_process_left
  pass "no GL context: the box, stderr line, status $EXIT_STATUS"
}

# --- the installed program ---------------------------------------------------------

# Installed into a prefix of its own and started through its launcher from
# another folder, as a desktop entry would start it.
case_installed() {
  local prefix=$WORK/prefix
  cmake --install "$QUARVEL_BUILD_DIR" --prefix "$prefix" >"$ART/install.txt" 2>&1 ||
    fail "expected cmake --install to succeed; see $ART/install.txt"
  local f
  for f in bin/quarvel libexec/quarvel/quarvel share/quarvel/terrain/heightmap.raw share/quarvel/terrain/ba.jpg \
           share/quarvel/terrain/sky.bmp share/applications/quarvel.desktop \
           share/icons/hicolor/32x32/apps/quarvel.png; do
    [ -e "$prefix/$f" ] || fail "expected $f in the installed prefix; it is missing"
  done
  desktop-file-validate "$prefix/share/applications/quarvel.desktop" >"$ART/desktop-file.txt" 2>&1 ||
    fail "expected a valid desktop entry; see $ART/desktop-file.txt"
  grep -qx "Exec=$prefix/bin/quarvel %f" "$prefix/share/applications/quarvel.desktop" ||
    fail "expected the desktop entry to start $prefix/bin/quarvel; it has $(grep '^Exec=' "$prefix/share/applications/quarvel.desktop")"
  local size
  size=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/32x32/apps/quarvel.png")
  [ "$size" = 32x32 ] || fail "expected a 32x32 icon; it is $size"

  (cd / && exec "$prefix/bin/quarvel" >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
  APP_PID=$!
  wait_main_window
  wait_scene
  close_viewer
  [ "$EXIT_STATUS" -eq 0 ] || fail "expected exit status 0 after closing the installed viewer; it was $EXIT_STATUS"
  local left
  left=$(pgrep -f -- "$prefix/libexec/quarvel/quarvel" || true)
  [ -z "$left" ] || fail "expected no installed viewer process left; still running: $left"
  pass "installed: files in place, valid desktop entry, the launcher starts the viewer from anywhere"
}

# --- your own terrain: an elevation raster imported and flown over ----------

# dem_scene NAME [flat]: imports dem_cone's raster into a fresh folder, starts
# the viewer on it and keeps the settled view from the start place, over the
# area's south edge, looking level to the north (the horizon halves the view,
# so even a plain shows the sky over it), as NAME.png.
dem_scene() {
  rm -rf "$WORK/terrain" "$WORK/$1.tif"
  "$DEM_CONE" "$WORK/$1.tif" ${2:-} || fail "expected dem_cone to write $1.tif"
  local status=0
  "$MAKE_TERRAIN" --dem "$WORK/$1.tif" --out "$WORK/terrain" >"$ART/$1-import.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "expected the import to succeed; status $status: $(cat "$ART/$1-import.txt")"
  start_viewer
  wait_main_window
  wait_level_scene
  shot_settled "$1"
  view_parts
  close_viewer
  [ "$EXIT_STATUS" = 0 ] || fail "expected the viewer to end with status 0 on the imported data; it ended with $EXIT_STATUS"
}

case_dem() {
  copy_viewer
  dem_scene cone
  dem_scene plain flat
  local cone plain r
  cone=$(stats "$ART/cone.png" "$LOW_TENTH")
  plain=$(stats "$ART/plain.png" "$LOW_TENTH")
  ! bluish "$cone" || fail "expected ground in the lower part of the view; it is bluish: $cone (cone.png)"
  # The cone's shaded flanks, lit from the north-west, against the even plain.
  set -- $cone
  fcheck "$4 > 0.02" || fail "expected the cone's relief below; the ground is nearly uniform ($cone, cone.png)"
  set -- $plain
  fcheck "$4 < 0.02" || fail "expected the flat import to look even; its ground spreads ($plain, plain.png)"
  r=$(rmse cone plain)
  fcheck "$r > 0.02" || fail "expected the cone to look unlike the plain; RMSE $r (cone.png, plain.png)"
  pass "imported cone drawn with relief (ground $cone; plain $plain; RMSE $r), the viewer ended with 0"
}

# --- the vertical exaggeration of imported data -------------------------------

# E over the imported cone rebuilds it higher in place, and Shift+E gives the
# first picture back; REBUILDS (default 3) times, each timed from the key to
# the changed view (exaggeration.txt): the rebuild's time in the real viewer,
# give or take a screenshot.
case_exaggeration() {
  copy_viewer
  "$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
  "$MAKE_TERRAIN" --dem "$WORK/cone.tif" --out "$WORK/terrain" >"$ART/import.txt" 2>&1 ||
    fail "expected the import to succeed: $(cat "$ART/import.txt")"
  start_viewer
  wait_main_window
  wait_scene
  local k from took
  shot_settled x1 # the start view: the whole area, the cone in the middle
  : >"$ART/exaggeration.txt"
  for k in $(seq 1 "${REBUILDS:-3}"); do
    from=$(date +%s.%N)
    xdotool windowfocus --sync "$MAIN" key e
    wait_until --every 0.05 60 view_differs x1 x2-$k || fail "rebuild $k: E did not change the view within 60 s (x2-$k.png)"
    took=$(awk -v a="$from" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    echo "x1 to x2, rebuild $k: $took s" | tee -a "$ART/exaggeration.txt"
    xdotool windowfocus --sync "$MAIN" key shift+e
    wait_until --every 0.05 60 view_like back-$k x1 ||
      fail "rebuild $k: Shift+E did not give the first picture back within 60 s (RMSE $(rmse x1 back-$k), back-$k.png)"
  done
  viewer_running || fail "expected the viewer to fly on; it ended (stderr: $(cat "$ART/stderr.txt"))"
  close_viewer
  pass "E and Shift+E rebuilt the imported cone in place: $(tr '\n' ';' <"$ART/exaggeration.txt")"
}

# --- a path handed to the viewer, and the folders it looks in ---------------

# start_and_close NAME: the viewer started, its settled view kept as NAME.png,
# closed; it must end with 0 and print nothing.
start_and_close() {
  start_viewer
  wait_main_window
  wait_scene
  shot_settled "$1"
  view_parts
  close_viewer
  [ "$EXIT_STATUS" = 0 ] || fail "expected status 0 after closing the viewer ($1); it was $EXIT_STATUS"
  [ ! -s "$ART/stdout.txt" ] && [ ! -s "$ART/stderr.txt" ] ||
    fail "expected nothing printed ($1); stdout: $(cat "$ART/stdout.txt"), stderr: $(cat "$ART/stderr.txt")"
}

# A data folder as the argument is read instead of terrain/ in the working directory.
case_folder_argument() {
  make_folder
  "$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
  "$MAKE_TERRAIN" --dem "$WORK/cone.tif" --out "$WORK/cone" >"$ART/import.txt" 2>&1 ||
    fail "expected the import to succeed: $(cat "$ART/import.txt")"
  start_and_close default
  VIEWER_ARGS=(cone)
  start_and_close given
  local r
  r=$(rmse default given)
  fcheck "$r > $CHANGED_RMSE" || fail "expected the cone's folder to look unlike terrain/; RMSE $r (default.png, given.png)"
  pass "the folder argument is read instead of terrain/ (RMSE $r against it), nothing printed"
}

# import_entries: the import cache's entries, one a line.
import_entries() { find "$XDG_CACHE_HOME/quarvel/imports" -mindepth 1 -maxdepth 1 2>/dev/null | sort; }

# A raster as the argument: imported into the cache as make_terrain imports
# it, then reused on the next start without importing again; once the file
# changes it is imported anew.
case_raster_argument() {
  copy_viewer  # no terrain/ anywhere: the raster alone
  "$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
  VIEWER_ARGS=(cone.tif)
  start_and_close first
  local entry
  entry=$(import_entries)
  [ -n "$entry" ] && [ "$(wc -l <<<"$entry")" = 1 ] || fail "expected one entry in the import cache; there are: $entry"
  "$MAKE_TERRAIN" --dem "$WORK/cone.tif" --out "$WORK/by-tool" >"$ART/import.txt" 2>&1 ||
    fail "expected make_terrain's import to succeed: $(cat "$ART/import.txt")"
  cmp -s "$entry/heightmap.raw" "$WORK/by-tool/heightmap.raw" ||
    fail "expected the viewer's heightmap.raw to be make_terrain's import of the raster"
  # The picture's pixels: its header's resolution is the screen's in the viewer.
  local differ
  differ=$(compare -metric AE "$entry/ba.jpg" "$WORK/by-tool/ba.jpg" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "expected the viewer's ba.jpg to have make_terrain's pixels; $differ differ"
  # An import replaces the entry as a whole: a new folder, new files.
  local before after
  before=$(stat -c '%i %y' "$entry" "$entry/heightmap.raw" "$entry/ba.jpg" "$entry/sky.bmp")
  start_and_close second
  after=$(stat -c '%i %y' "$entry" "$entry/heightmap.raw" "$entry/ba.jpg" "$entry/sky.bmp")
  [ "$before" = "$after" ] || fail "expected the second start to reuse the entry untouched; before: $before, after: $after"
  [ "$(import_entries)" = "$entry" ] || fail "expected the one entry still; there are: $(import_entries)"
  local r
  r=$(rmse first second)
  fcheck "$r < $CHANGED_RMSE" || fail "expected the reused import to look as the first; RMSE $r (first.png, second.png)"
  touch "$WORK/cone.tif"
  start_and_close changed
  [ "$(import_entries | wc -l)" = 2 ] || fail "expected a second entry for the changed file; there are: $(import_entries)"
  pass "the raster imported as make_terrain imports it, reused untouched on the second start, imported anew once changed"
}

# Rasters that cannot be imported: a box with the import's reason, one line,
# status 1, nothing kept. A file GDAL cannot open; a photo (three bands of
# bytes, no georeference), which --allow-picture imports all the same, and
# whose import serves no later run without it.
case_raster_refused() {
  copy_viewer
  make_folder  # data there too: a refused argument is not replaced by it
  echo "no raster" >"$WORK/notes.tif"
  gdal_create -of GTiff -outsize 40 30 -bands 3 -ot Byte "$WORK/photo.tif" >"$ART/gdal-create.txt" 2>&1 ||
    fail "expected gdal_create to write photo.tif; see $ART/gdal-create.txt"
  VIEWER_ARGS=(--allow-picture photo.tif)
  start_and_close picture
  local picture
  picture=$(import_entries)
  [ "$(wc -l <<<"$picture")" = 1 ] || fail "expected --allow-picture to import photo.tif; the cache holds: $picture"
  local refusal file box line
  # FILE|WORDS IN THE BOX|THE LINE ON STDERR AFTER THE FILE'S PATH (a pattern)
  for refusal in "notes.tif|gdal cannot open it|GDAL cannot open it: .+" \
    "photo.tif|looks like a picture, not elevation|looks like a picture, not elevation: 3 bands of 8 bits without a georeference; --allow-picture imports it as heights"; do
    IFS='|' read -r file box line <<<"$refusal"
    VIEWER_ARGS=("$file")
    reads_boxes
    start_viewer
    wait_dialog 60
    expect_box_says "$file" "$box"
    ok_ends_with_status_1
    expect_one_stderr_line
    expect_stderr_line "quarvel: $WORK/$file: $line"
    [ "$(import_entries)" = "$picture" ] || fail "expected nothing added to the import cache by $file; it holds: $(import_entries)"
    expect_no_process_left
  done
  pass "--allow-picture imports a photo; without it the photo, as a file GDAL cannot open, is refused:" \
    "a box with the import's reason, one line on stderr, status 1"
}

# The per-user folder, written by the tool under its installed name, is read
# when no folder before it holds the data; the tool under its own name writes
# terrain/ in the working directory.
case_user_folder() {
  copy_viewer
  ln -s "$MAKE_TERRAIN" "$WORK/quarvel-make-terrain"
  mkdir "$WORK/elsewhere"
  (cd "$WORK/elsewhere" && "$WORK/quarvel-make-terrain" --seed 5 >"$ART/installed-tool.txt" 2>&1) ||
    fail "expected quarvel-make-terrain to succeed: $(cat "$ART/installed-tool.txt")"
  [ -f "$XDG_DATA_HOME/quarvel/terrain/heightmap.raw" ] && [ ! -e "$WORK/elsewhere/terrain" ] ||
    fail "expected quarvel-make-terrain to write $XDG_DATA_HOME/quarvel/terrain, not terrain/: $(cat "$ART/installed-tool.txt")"
  (cd "$WORK/elsewhere" && "$MAKE_TERRAIN" --seed 5 >"$ART/tool.txt" 2>&1) ||
    fail "expected make_terrain to succeed: $(cat "$ART/tool.txt")"
  [ -f "$WORK/elsewhere/terrain/heightmap.raw" ] || fail "expected make_terrain to write terrain/ in the working directory"
  start_and_close user
  local ground
  ground=$(stats "$ART/user.png" "$LOW_TENTH")
  ! bluish "$ground" || fail "expected ground in the lower part of the view; it is bluish: $ground (user.png)"
  pass "quarvel-make-terrain writes the per-user folder, make_terrain terrain/; the viewer flies over the per-user folder"
}

# --help and --version, and bad usage: status 2 with the usage on stderr.
case_usage() {
  local out status=0
  out=$("$QUARVEL_EXE" --help) || status=$?
  [ "$status" = 0 ] && [[ $out == "usage: quarvel [PATH]"* ]] && [[ $out == *"--version"* ]] &&
    [[ $out == *"Exit status:"* ]] && [[ $out == *"Example: quarvel "* ]] ||
    fail "expected --help to print the usage and exit 0; status $status: $out"
  out=$("$QUARVEL_EXE" --version) || fail "expected --version to exit 0"
  [[ $out =~ ^quarvel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "expected \"quarvel X.Y.Z\"; it printed \"$out\""
  local args
  for args in "--fly" "one two" "-x"; do
    status=0
    # shellcheck disable=SC2086
    "$QUARVEL_EXE" $args >"$ART/stdout.txt" 2>"$ART/stderr.txt" || status=$?
    [ "$status" = 2 ] || fail "expected status 2 for \"$args\"; it was $status"
    grep -q "^usage: quarvel \[PATH\]" "$ART/stderr.txt" && [ ! -s "$ART/stdout.txt" ] ||
      fail "expected the usage on stderr alone for \"$args\"; stderr: $(cat "$ART/stderr.txt")"
  done
  pass "--help, --version ($out); an unknown option or two paths: usage on stderr, status 2"
}

# --- a path dropped on the window ---------------------------------------------------

# drag_to_view PATH...: drags these paths from a small source window (as a
# file manager would) over the panel and onto the view, through the X
# server's drag-and-drop protocol, and releases them there; the source's
# answer ("dropped" or "refused") in DRAG_ANSWER, the release's time in
# DROP_TIME (seconds since the epoch). The source lingers a few seconds for
# the target to fetch the paths: drag_source_ended waits for it.
drag_to_view() {
  drag_source_ended
  "$DRAG_SOURCE" "$@" >"$ART/drag.txt" 2>>"$ART/drag-stderr.txt" &
  DRAG_PID=$!
  wait_until 30 bash -c 'xdotool search --onlyvisible --name "^drag source$" >/dev/null' ||
    fail "expected the drag source window; it did not appear"
  xdotool mousemove 60 40 mousedown 1
  set -- $(view_crop | tr 'x+' '  ')
  local x
  for x in 100 200 300 400; do
    xdotool mousemove "$x" $(($4 + $2 / 2))
    sleep 0.1
  done
  xdotool mousemove $(($3 + $1 / 2)) $(($4 + $2 / 2))
  sleep 0.2
  xdotool mouseup 1
  DROP_TIME=$(date +%s.%N)
  wait_until 10 test -s "$ART/drag.txt" || fail "expected the drag source to answer (stderr: $(cat "$ART/drag-stderr.txt"))"
  DRAG_ANSWER=$(cat "$ART/drag.txt")
}

DRAG_PID=
drag_source_ended() {
  [ -n "$DRAG_PID" ] || return 0
  wait "$DRAG_PID" || fail "expected the drag source to end with 0 (stderr: $(cat "$ART/drag-stderr.txt"))"
  DRAG_PID=
}

# The viewer's own arguments, blank-separated.
viewer_arguments() { tr '\0' ' ' <"/proc/$APP_PID/cmdline"; }

# The main window's place and size on the screen.
main_place() { geometry "$MAIN"; }

# A second landscape: the data folder with its heightmap upside down (the
# rows in reverse order), so the start view shows other hills.
make_other_folder() {
  mkdir "$WORK/other"
  cp "$WORK/terrain/ba.jpg" "$WORK/terrain/sky.bmp" "$WORK/other/"
  python3 - "$WORK/terrain/heightmap.raw" "$WORK/other/heightmap.raw" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
rows = [data[i:i + 2048] for i in range(0, len(data), 2048)]
open(sys.argv[2], "wb").write(b"".join(reversed(rows)))
PY
}

# Dropped on the real window: a folder without data, and one whose ground
# picture is cut short, are refused with a box naming the file, and the
# landscape flies on in the same process and window; two folders at once are
# not taken at all; another data folder is loaded in place (the same
# process, window, place and size, no restart) and its landscape drawn.
case_drop() {
  make_folder
  make_other_folder
  mkdir "$WORK/empty" "$WORK/damaged"
  cp "$WORK/terrain/sky.bmp" "$WORK/terrain/heightmap.raw" "$WORK/damaged/"
  head -c 3000 "$WORK/terrain/ba.jpg" >"$WORK/damaged/ba.jpg"
  reads_boxes
  local started
  started=$(date +%s.%N)
  start_viewer
  wait_main_window
  wait_scene
  local first=$MAIN place pid=$APP_PID
  place=$(main_place)
  # The same wait after a start, to set the load's figure against.
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "start to the first frame: %.1f s\n", b - a }' \
    >"$ART/drop-time.txt"
  shot_settled start-view

  drag_to_view "$WORK/empty"
  [ "$DRAG_ANSWER" = dropped ] || fail "expected the window to take one folder; the drag source says \"$DRAG_ANSWER\""
  wait_dialog 30
  expect_box_says "empty"
  press_ok
  viewer_running || fail "expected the viewer to fly on after the refusal; it ended (stderr: $(cat "$ART/stderr.txt"))"
  [ "$(main_window)" = "$first" ] || fail "expected the same window after the refusal"
  pass "a folder without data dropped: a box names it, the same window flies on"

  drag_to_view "$WORK/damaged"
  [ "$DRAG_ANSWER" = dropped ] || fail "expected the window to take the damaged folder; the drag source says \"$DRAG_ANSWER\""
  wait_dialog 30
  expect_box_says "ba.jpg" "cut short"
  press_ok
  viewer_running || fail "expected the viewer to fly on after the damaged folder; it ended (stderr: $(cat "$ART/stderr.txt"))"
  [ "$APP_PID" = "$pid" ] && [ "$(main_window)" = "$first" ] || fail "expected the same process and window after the damaged folder"
  shot_like still-flying start-view
  fcheck "$(rmse start-view still-flying) < $CHANGED_RMSE" ||
    fail "expected the landscape flown over after the damaged folder; the view changed (RMSE $(rmse start-view still-flying), still-flying.png)"
  point_at_view -200 -100
  shot_changed turned still-flying "the pointer moved after the damaged folder"
  pass "a folder with a ground picture cut short dropped: a box names the file, the same landscape flies on"

  drag_to_view "$WORK/empty" "$WORK/terrain"
  [ "$DRAG_ANSWER" = refused ] || fail "expected two folders to be refused by the window; the drag source says \"$DRAG_ANSWER\""
  sleep 1
  ! box_window '.*' >/dev/null || fail "expected no box for two folders"
  pass "two folders dragged: not taken, no box"

  # The load puts the camera at the new landscape's start view, and the
  # pointer, last moved with the button held, turns nothing.
  drag_to_view "$WORK/other"
  [ "$DRAG_ANSWER" = dropped ] || fail "expected the window to take the other folder; the drag source says \"$DRAG_ANSWER\""
  wait_until 60 view_differs start-view other-view ||
    fail "expected the other landscape within 60 s; the view still looks as start-view.png (other-view.png)"
  shot_settled other-view
  local took
  took=$(awk -v a="$DROP_TIME" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  echo "drop to the new landscape's first frame: $took s" >>"$ART/drop-time.txt"
  viewer_running && [ "$APP_PID" = "$pid" ] || fail "expected the same process after the load"
  [ "$(main_window)" = "$first" ] && [ "$(main_place)" = "$place" ] ||
    fail "expected the same window at the same place ($place); it is $(main_window) at $(main_place)"
  [ "$(viewer_arguments)" = "$WORK/quarvel " ] || fail "expected no restart; the viewer runs as: $(viewer_arguments)"
  # The damaged folder's line, and nothing since.
  [ "$(grep -vc "damaged/ba.jpg: is cut short" "$ART/stderr.txt")" = 0 ] ||
    fail "expected nothing on stderr but the damaged folder's line; it says: $(cat "$ART/stderr.txt")"
  pass "another data folder dropped: loaded in place (pid $APP_PID, the same window and place), drawn $took s after the drop"

  # A zoom and an expose in the middle of a load, and a close in the middle
  # of the next.
  drag_to_view "$WORK/terrain"
  click_control Command1
  xdotool windowunmap --sync "$MAIN" windowmap --sync "$MAIN"
  click_control Command2
  wait_until 60 view_like back-home start-view ||
    fail "expected the first landscape's start view again within 60 s (RMSE $(rmse start-view back-home), back-home.png)"
  pass "the first folder dropped again, zoomed in and out and exposed meanwhile: its start view is back"
  drag_to_view "$WORK/other"
  close_viewer
  [ "$EXIT_STATUS" = 0 ] || fail "expected status 0 for a close during a load; it was $EXIT_STATUS"
  drag_source_ended
  pass "closed in the middle of a load: status 0 within 5 s"
}

# --- a picture of the view ------------------------------------------------------------

# Ctrl+S in the real window, the pictures folder named by xdg-user-dir: one
# PNG named by the time, pixel for pixel the view on the screen, and the
# viewer flies on; with no pictures folder, the home folder gets it.
case_picture() {
  make_folder
  mkdir "$WORK/config" "$WORK/pictures" "$WORK/home"
  echo "XDG_PICTURES_DIR=\"$WORK/pictures\"" >"$WORK/config/user-dirs.dirs"
  start_viewer XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home"
  wait_main_window
  wait_scene
  shot_settled view
  xdotool windowfocus --sync "$MAIN" key ctrl+s
  wait_until 30 compgen -G "$WORK/pictures/quarvel-*.png" >/dev/null ||
    fail "expected a picture in the pictures folder within 30 s; it holds: $(ls "$WORK/pictures")"
  local saved
  saved=$(ls "$WORK/pictures")
  [[ $saved =~ ^quarvel-[0-9]{4}(-[0-9]{2}){5}\.png$ ]] || fail "expected one picture named by the time; found: $saved"
  cp "$WORK/pictures/$saved" "$ART/saved.png"
  local differ
  differ=$(compare -metric AE "$ART/view.png" "$ART/saved.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "expected the picture to be the view on the screen pixel for pixel; $differ pixels differ (view.png, saved.png)"
  shot_view again
  [ "$(rmse view again)" = 0 ] || fail "expected the view unchanged by the save (again.png)"
  pass "Ctrl+S: $saved in the pictures folder, the view on the screen pixel for pixel"

  mv "$WORK/config/user-dirs.dirs" "$WORK/config/user-dirs.none"
  xdotool key ctrl+s
  wait_until 30 compgen -G "$WORK/home/quarvel-*.png" >/dev/null ||
    fail "expected the picture in the home folder without a pictures folder; it holds: $(ls "$WORK/home")"
  viewer_running || fail "expected the viewer to fly on; it ended (stderr: $(cat "$ART/stderr.txt"))"
  [ ! -s "$ART/stderr.txt" ] || fail "expected nothing on stderr; it says: $(cat "$ART/stderr.txt")"
  pass "without a pictures folder the picture goes to the home folder: $(ls "$WORK/home")"
  close_viewer
}

# --- a measurement, not a test: tools/reload-memory.sh runs it -----------------

# The viewer's resident memory after each of RELOADS loads in place (20 by
# default), two landscapes in turn, in reload-memory.txt.
case_reload_memory() {
  make_folder
  make_other_folder
  start_viewer
  wait_main_window
  wait_scene
  local k folder rss
  echo "start: $(awk '/^VmRSS:/ {print $2}' "/proc/$APP_PID/status") kB" >"$ART/reload-memory.txt"
  for k in $(seq 1 "${RELOADS:-20}"); do
    folder=$WORK/other
    [ $((k % 2)) = 0 ] && folder=$WORK/terrain
    shot_view before-$k
    drag_to_view "$folder"
    [ "$DRAG_ANSWER" = dropped ] || fail "reload $k: the drag source says \"$DRAG_ANSWER\""
    wait_until 60 view_differs before-$k after-$k || fail "reload $k: the view did not change"
    sleep 1
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$APP_PID/status")
    echo "reload $k: $rss kB" | tee -a "$ART/reload-memory.txt"
  done
  drag_source_ended
  close_viewer
}

# --- the map ------------------------------------------------------------------------

READ_OUTS=$here/read_outs.py
# The default landscape's drawn square, which its map shows whole: its first
# sample's world x (and z) and its side, in world units.
MAP_FIRST=-923
MAP_SIDE=1847
# How near the read-outs must come to the map place clicked: a map pixel is
# about 0.13 of a map position step.
MAP_NEAR=0.2

# map_read_outs: "X Z", the map position the read-outs show, read through AT-SPI.
map_read_outs() {
  timeout "$BOX_READ_S" "${RUN_AS[@]}" "$ATSPI_PYTHON" - "$APP_PID" "Map X" "Map Z" <"$READ_OUTS" \
    2>>"$ART/read-outs.txt" | tr '\n' ' '
}

# map_place X Y: the map position the map's client pixel (X, Y) stands for, "X Z".
map_place() {
  set -- "$1" "$2" $(control_rect Map)
  awk -v x="$1" -v y="$2" -v l="$3" -v t="$4" -v w="$5" -v h="$6" -v f="$MAP_FIRST" -v s="$MAP_SIDE" \
    'BEGIN { printf "%.3f %.3f", 600 + (f + (x - l) / w * s) / 90, 600 + (f + (y - t) / h * s) / 90 }'
}

# map_shows X Z: the read-outs show the map position X Z, within MAP_NEAR.
map_shows() {
  MAP_SHOWN=$(map_read_outs)
  set -- "$1" "$2" $MAP_SHOWN
  [ $# -eq 4 ] && fcheck "($3 - $1) * ($3 - $1) < $MAP_NEAR * $MAP_NEAR && ($4 - $2) * ($4 - $2) < $MAP_NEAR * $MAP_NEAR"
}

# map_point FX FY: the client pixel "X Y" at these fractions of the map's sides.
map_point() {
  set -- "$1" "$2" $(control_rect Map)
  awk -v fx="$1" -v fy="$2" -v l="$3" -v t="$4" -v w="$5" -v h="$6" \
    'BEGIN { printf "%d %d", l + fx * w, t + fy * h }'
}

# A click on the map moves the read-outs to the map place clicked, and a drag
# takes them along with the pointer.
case_map() {
  make_folder
  start_session_bus
  start_viewer QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  wait_main_window
  wait_scene
  wait_until 15 map_shows 600 600 || fail "expected the read-outs at the start's map position 600 600; they show $MAP_SHOWN"
  local at place
  for at in "0.25 0.25" "0.8 0.6"; do
    set -- $(map_point $at)
    place=$(map_place "$1" "$2")
    click_in_window "$1" "$2"
    wait_until 15 map_shows $place ||
      fail "expected a click on the map at ($1, $2) to move the read-outs to $place; they show $MAP_SHOWN"
    pass "a click on the map at ($1, $2) moved the read-outs to $MAP_SHOWN (the place: $place)"
  done
  local window from to
  window=($(geometry "$MAIN"))
  from=($(map_point 0.3 0.7)) to=($(map_point 0.6 0.2))
  xdotool mousemove $((window[2] + from[0])) $((window[3] + from[1])) mousedown 1
  xdotool mousemove $((window[2] + (from[0] + to[0]) / 2)) $((window[3] + (from[1] + to[1]) / 2))
  xdotool mousemove $((window[2] + to[0])) $((window[3] + to[1]))
  place=$(map_place "${to[@]}")
  wait_until 15 map_shows $place || fail "expected a drag on the map to take the read-outs to $place; they show $MAP_SHOWN"
  xdotool mouseup 1
  pass "a drag on the map took the read-outs along to $MAP_SHOWN (the place: $place)"
  close_viewer
}

# --- the keys that open and go back ------------------------------------------------

# Ctrl+O and Home in the real window, the keys alone: Home after a flight
# gives the start view back, byte for byte, over the default landscape; a
# raster's path typed in the open dialog and Enter import it and load it in
# place, the title then naming it, and Home gives its own start view back.
case_open() {
  make_folder
  "$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
  # The pointer off the window: over the view it would turn the eye.
  xdotool mousemove 1270 1010
  start_viewer
  wait_main_window
  wait_scene
  local first=$MAIN pid=$APP_PID
  title_is Quarvel || fail "expected the title \"Quarvel\" over the default landscape; it is \"$(xdotool getwindowname "$MAIN")\""
  xdotool windowfocus --sync "$MAIN"
  shot_settled start-view
  hold_until_changed Up "Up" start-view
  shot_settled flown
  xdotool key Home
  shot_like home start-view
  [ "$(rmse start-view home)" = 0 ] ||
    fail "expected Home to give the start view back byte for byte; RMSE $(rmse start-view home) (home.png)"
  pass "Home after a flight over the default landscape: the start view, byte for byte"

  xdotool key ctrl+o
  wait_dialog 30
  xdotool type --delay 10 "$WORK/cone.tif"
  xdotool key Return
  wait_until 120 title_is "Quarvel - cone.tif" ||
    fail "expected the title \"Quarvel - cone.tif\" within 120 s; it is \"$(xdotool getwindowname "$MAIN")\" (stderr: $(cat "$ART/stderr.txt"))"
  wait_until 60 view_differs start-view cone-view ||
    fail "expected the cone's landscape within 60 s; the view still looks as start-view.png (cone-view.png)"
  shot_settled cone-view
  viewer_running && [ "$APP_PID" = "$pid" ] && [ "$(main_window)" = "$first" ] ||
    fail "expected the same process and window after the load"
  [ "$(viewer_arguments)" = "$WORK/quarvel " ] || fail "expected no restart; the viewer runs as: $(viewer_arguments)"
  pass "Ctrl+O, the raster's path typed, Enter: loaded in place, the title names it"

  hold_until_changed Up "Up over the cone" cone-view
  shot_settled cone-flown
  xdotool key Home
  wait_until 30 view_like cone-home cone-view ||
    fail "expected Home to give the cone's start view back; RMSE $(rmse cone-view cone-home) (cone-home.png)"
  pass "Home over the imported raster: its start view again"
  close_viewer
  [ "$EXIT_STATUS" = 0 ] || fail "expected status 0 on close; it was $EXIT_STATUS"
}

# --- through assistive technology: case_atspi ---------------------------------------------

. "$here/atspi.sh"
. "$here/orca.sh"

# --- entry ------------------------------------------------------------------------------

if [ "${1:-}" = data ]; then
  rm -rf "$E2E_DATA"
  "$MAKE_TERRAIN" --out "$E2E_DATA" >/dev/null
  exit 0
fi
declare -F "case_${1:-}" >/dev/null || { echo "usage: run.sh data|CASE" >&2; exit 2; }
e2e_begin "$1"
"case_$1"
