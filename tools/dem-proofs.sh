#!/usr/bin/env bash
# What the four real DEMs of tools/real-dems.sh look like in flight,
# measured in the real viewer: each imported with the defaults by the built
# make_terrain and flown by the built viewer under a private Xvfb, at the
# view's start size, driven with real X input and read through the
# accessibility tree. For each it prints a table:
#   - the exaggeration placement.txt records, and the largest difference, in
#     levels, between the heights heightmap16.raw gives back and the
#     raster's own resampled onto the area as the import resamples it;
#   - the share of fog-grey pixels (channels within 6 of each other, each
#     between 100 and 200) in the start view and in the view 5 s after
#     "Fix height" is switched on, and of the darker grey (as even, below
#     100) that the ground picture gives the padding and no data;
#   - Up held 5 s, looking level with Fix height on, the viewer free,
#     pinned to two cores (taskset -c 0,1), and on one core shared with two
#     busy loops: the ground covered, from the position read-outs;
#   - over the area's centre looking straight down (the pinned viewer, with
#     a sky of one colour, magenta, so that what shows no terrain can be
#     told): the share of ground (neither sky, nor the black where nothing
#     is drawn, nor fog grey), where the view's footprint just fits inside
#     the area and where it holds all of it.
# Usage: tools/dem-proofs.sh [OUT [NAME...]]: the screenshots, the viewer's
# output and each measure's lines go to OUT (build/dem-proofs unless given);
# NAMEs choose among the four (all unless given). Needs what
# tools/real-dems.sh names, and xvfb, xdotool, imagemagick, dbus-daemon,
# at-spi2-core and python3-pyatspi. Run from the repository's folder after
# a build.
set -euo pipefail

tool=${MAKE_TERRAIN:-build/bin/make_terrain}
viewer=${QUARVEL:-build/bin/quarvel}
out=${1:-build/dem-proofs}
shift $(($# > 0 ? 1 : 0))
measure=(/usr/bin/python3 tools/dem_proofs.py)  # the system's Python: pyatspi and GDAL are its packages
pinned=(taskset -c "0,1")
# A viewer on one core that two busy loops share: a few frames a second.
loaded=(taskset -c 0)
hogs=2

. tools/real-dems.sh
. tools/xvfb.sh
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
rm -rf "$out"
mkdir -p "$out"

[ $# -eq 0 ] || REAL_DEMS=("$@")
make_real_dems "$work"
import_real_dems "$work" "$tool" >"$out/imports.txt"

start_xvfb
# The per-user folders of this run's own: nothing is read from or left in
# the user's.
export XDG_DATA_HOME=$work/user-data XDG_CACHE_HOME=$work/user-cache
# A private session bus, on which the accessibility bus starts when asked.
unset AT_SPI_BUS_ADDRESS
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
bus_pid=${bus##*$'\n'}
at_exit 'kill "$bus_pid" 2>/dev/null'

# fly NAME RUN FOLDER [COMMAND-PREFIX...] -- [FLIGHT-OPTION...]: one viewer
# on FOLDER, flown by dem_proofs.py flight; its lines in OUT/NAME/RUN.txt.
fly() {
  local name=$1 run=$2 folder=$3 prefix=() pid status=0
  shift 3
  while [ "$1" != -- ]; do prefix+=("$1") && shift; done
  shift
  mkdir -p "$out/$name/$run"
  "${prefix[@]}" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$viewer" "$folder" >"$out/$name/$run/viewer.txt" 2>&1 &
  pid=$!
  "${measure[@]}" flight "$pid" "$folder" "$out/$name/$run" "$@" >"$out/$name/$run.txt" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$status" -eq 0 ] || { echo "dem-proofs: the $run flight over $name failed (see $out/$name)" >&2; return 1; }
}

# loaded_fly NAME FOLDER: fly's loaded run, only Up held, beside busy loops
# on its core; they are stopped at the exit too, should the run fail.
hog_pids=()
at_exit '[ ${#hog_pids[@]} -eq 0 ] || kill "${hog_pids[@]}" 2>/dev/null'
loaded_fly() {
  local i status=0
  for ((i = 0; i < hogs; i++)); do
    "${loaded[@]}" sh -c 'while :; do :; done' &
    hog_pids+=($!)
  done
  fly "$1" loaded "$2" "${loaded[@]}" -- || status=$?
  kill "${hog_pids[@]}"
  wait "${hog_pids[@]}" 2>/dev/null || true
  hog_pids=()
  return "$status"
}

# value NAME RUN KEY: the measure's value (the rest of its line).
value() { sed -n "s/^$3 //p" "$out/$1/$2.txt"; }

# A text in a table's cell: its bars escaped.
cell() { printf '%s' "${1:-(none)}" | sed 's/|/\\|/g'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b; else print "-" }'; }

percent() { awk -v f="$1" 'BEGIN { printf "%.1f %%", 100 * f }'; }

table() {
  local name=$1 free pinned
  free=$(value "$name" free up_metres) pinned=$(value "$name" pinned up_metres)
  echo "### $name"
  echo
  echo "| measure | value |"
  echo "|---|---|"
  echo "| exaggeration in placement.txt | $(value "$name" heights exaggeration) |"
  echo "| the import's report on the scale | $(cell "$(grep -E 'exaggeration|true scale' "$work/$name.report" | sed 's/^ *//' | paste -sd ';' - | sed 's/;/; /g')") |"
  echo "| heights read back against the raster's own, largest difference | $(value "$name" heights largest_difference_levels) levels ($(value "$name" heights largest_difference_m) m; $(value "$name" heights compared) samples, $(value "$name" heights resampling)) |"
  echo "| fog grey, start view ($(value "$name" free view)) | $(percent "$(value "$name" free start_fog_grey)") (no-data grey $(percent "$(value "$name" free start_no_data_grey)")) |"
  echo "| fog grey, Fix height on, 5 s later | $(percent "$(value "$name" free fixed_fog_grey)") (no-data grey $(percent "$(value "$name" free fixed_no_data_grey)")) |"
  echo "| status line at the start | $(cell "$(value "$name" free start_status)") |"
  echo "| status line, Fix height on | $(cell "$(value "$name" free fixed_status)") |"
  echo "| Up held $(value "$name" free up_held_s) s, free ($(value "$name" free up_fps) frames/s) | $free m |"
  echo "| Up held $(value "$name" pinned up_held_s) s, pinned to 2 cores ($(value "$name" pinned up_fps) frames/s) | $pinned m |"
  echo "| Up held $(value "$name" loaded up_held_s) s, on one core with $hogs busy loops ($(value "$name" loaded up_fps) frames/s) | $(value "$name" loaded up_metres) m |"
  local expected
  expected=$(value "$name" free up_expected_metres)
  [ -n "$expected" ] && expected="$expected m" || expected="(no speed shown)"
  echo "| the status line's speed times the time held, free | $expected |"
  echo "| pinned / free, loaded / free | $(ratio "$pinned" "$free"), $(ratio "$(value "$name" loaded up_metres)" "$free") |"
  local at
  for at in fit whole; do
    echo "| ground looking down, eye at $(value "$name" pinned "overview_${at}_eye") (target height $(value "$name" pinned "overview_${at}_target"), pitch $(value "$name" pinned "overview_${at}_pitch")) | $(percent "$(value "$name" pinned "overview_${at}_ground")") (sky or nothing drawn $(percent "$(value "$name" pinned "overview_${at}_sky")"), fog grey $(percent "$(value "$name" pinned "overview_${at}_fog_grey")"); of the ground, no-data grey $(percent "$(value "$name" pinned "overview_${at}_no_data_grey")")) |"
  done
  echo
}

for name in "${REAL_DEMS[@]}"; do
  mkdir -p "$out/$name"
  "${measure[@]}" heights "$work/$name" "$work/$name.tif" "$work/$name.report" >"$out/$name/heights.txt"
  fly "$name" free "$work/$name" -- --views
  # The same import under a sky of one colour, for the view from above.
  cp -r "$work/$name" "$work/$name-marked"
  convert -size 256x128 xc:'#ff00ff' -type TrueColor BMP3:"$work/$name-marked/sky.bmp"
  fly "$name" pinned "$work/$name-marked" "${pinned[@]}" -- --overview
  loaded_fly "$name" "$work/$name"
done

{
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(git rev-parse --short HEAD) by tools/dem-proofs.sh"
  echo
  for name in "${REAL_DEMS[@]}"; do table "$name"; done
} | tee "$out/table.md"
