#!/usr/bin/env bash
# The README's pictures of real elevation rasters, imported with the
# defaults: four DEMs that Debian's packages carry as sample data, written
# as GeoTIFFs here, imported by the built make_terrain, and each ground
# picture scaled down to a PNG in docs/ (the area alone). With --views it
# also opens the built viewer on each under a private Xvfb and keeps its
# start view, docs/real-views.png, and the view 5 s after "Fix height" is
# switched on, docs/real-views-fixed.png.
# Needs what tools/real-dems.sh names; for --views, xvfb, xdotool and
# imagemagick. Run from the repository's folder after a build.
set -euo pipefail

tool=${MAKE_TERRAIN:-build/bin/make_terrain}
viewer=${QUARVEL:-build/bin/quarvel}
views=false
[ "${1:-}" = --views ] && views=true
. tools/real-dems.sh
. tools/xvfb.sh
work=$(mktemp -d)
at_exit 'rm -rf "$work"'

make_real_dems "$work"
import_real_dems "$work" "$tool"

mkdir -p docs
for name in "${REAL_DEMS[@]}"; do
  gdal_translate -q -of PNG -srcwin 100 100 1847 1847 -outsize 300 300 -r average \
    "$work/$name/ba.jpg" "docs/real-$name.png"
  rm -f "docs/real-$name.png.aux.xml"
done
$views || exit 0

start_xvfb -screen 0 1280x1024x24
view=553x417+192+8  # the view alone, at its start size, in a window at the screen's corner
for name in "${REAL_DEMS[@]}"; do
  "$viewer" "$work/$name" >/dev/null 2>&1 &
  pid=$!
  sleep 10
  import -window root -crop "$view" +repage "$work/start-$name.png"
  xdotool mousemove 15 167 click 1  # Fix height: the eye over the ground
  sleep 5
  import -window root -crop "$view" +repage "$work/fixed-$name.png"
  kill "$pid"
  wait "$pid" || true
done
for shot in start:real-views fixed:real-views-fixed; do
  v=$work/${shot%%:*}
  convert \( "$v-luxembourg.png" "$v-tennessee.png" +append \) \( "$v-olinda.png" "$v-salish-sea.png" +append \) \
    -append -resize 75% "docs/${shot#*:}.png"
done
