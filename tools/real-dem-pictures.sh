#!/usr/bin/env bash
# The README's pictures of real elevation rasters, imported with the
# defaults: four DEMs that Debian's packages carry as sample data, written
# as GeoTIFFs here, imported by the built make_terrain, and each ground
# picture scaled down to a PNG in docs/ (the area alone). With --views it
# also flies the built viewer over each under a private Xvfb and keeps the
# view from the start, the height fixed over the ground, looking a little
# down: docs/real-views.png.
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
for name in "${REAL_DEMS[@]}"; do
  "$viewer" "$work/$name" >/dev/null 2>&1 &
  pid=$!
  sleep 10
  xdotool mousemove 15 167 click 1  # Fix height: the eye over the ground
  xdotool mousemove 480 250         # looking a little down
  sleep 5
  import -window root -crop 553x416+192+8 +repage "$work/view-$name.png"  # the view alone
  kill "$pid"
  wait "$pid" || true
done
v=$work/view
convert \( "$v-luxembourg.png" "$v-tennessee.png" +append \) \( "$v-olinda.png" "$v-salish-sea.png" +append \) \
  -append -resize 75% docs/real-views.png
