#!/usr/bin/env bash
# The README's pictures of real elevation rasters, imported with the
# defaults: four DEMs that Debian's packages carry as sample data, written
# as GeoTIFFs here, imported by the built make_terrain, and each ground
# picture scaled down to a PNG in docs/ (the area alone). With --views it
# also flies the built viewer over each under a private Xvfb and keeps the
# view from the start, the height fixed over the ground, looking a little
# down: docs/real-views.png.
# Needs: python3-matplotlib (two DEMs among its sample data, and numpy),
# python3-gdal, r-cran-terra (Luxembourg's elevation), r-base-core (the
# volcano grid); for --views, xvfb, xdotool and imagemagick. Run from the
# repository's folder after a build.
set -euo pipefail

tool=${MAKE_TERRAIN:-build/bin/make_terrain}
viewer=${QUARVEL:-build/bin/quarvel}
views=false
[ "${1:-}" = --views ] && views=true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
samples=/usr/share/matplotlib/mpl-data/sample_data

# Luxembourg at 30 arc-seconds in degrees, no data outside its border.
cp /usr/lib/R/site-library/terra/ex/elev.tif "$work/luxembourg.tif"
# A ridge-and-valley DEM of Tennessee at 3 arc-seconds (its first row is the
# north edge, at the latitude the file calls ymin), and a topo-bathymetric
# grid of the Salish Sea with cells of 1/30 by about 1/46 degree, south row
# first.
/usr/bin/python3 - "$work" "$samples" <<'PY'
import sys
import numpy as np
from osgeo import gdal, osr
gdal.UseExceptions()
out, samples = sys.argv[1], sys.argv[2]
def write(name, z, transform):
    ds = gdal.GetDriverByName('GTiff').Create(f'{out}/{name}', z.shape[1], z.shape[0], 1, gdal.GDT_Float32)
    ds.SetGeoTransform(transform)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).WriteArray(z.astype(np.float32))
d = np.load(f'{samples}/jacksboro_fault_dem.npz')
write('tennessee.tif', d['elevation'],
      (float(d['xmin']), float(d['dx']), 0, float(d['ymin']), 0, -float(d['dy'])))
t = np.load(f'{samples}/topobathy.npz')
lon, lat = t['longitude'].astype(float), t['latitude'].astype(float)
dx, dy = (lon[-1] - lon[0]) / (len(lon) - 1), (lat[-1] - lat[0]) / (len(lat) - 1)
write('salish-sea.tif', t['topo'][::-1], (lon[0] - 360 - dx / 2, dx, 0, lat[-1] + dy / 2, 0, -dy))
PY
# Maunga Whau (Auckland) on a 10 m grid, 87 columns west to east and 61 rows
# south to north, placed in UTM zone 60 S at its summit's position (about).
Rscript -e '
v <- volcano; out <- commandArgs(TRUE)[1]
con <- file(out, "w")
writeLines(c(sprintf("ncols %d", nrow(v)), sprintf("nrows %d", ncol(v)), "xllcorner 300191",
  "yllcorner 5916131", "cellsize 10"), con)
for (j in ncol(v):1) writeLines(paste(v[, j], collapse = " "), con)
close(con)' "$work/volcano.asc"
gdal_translate -q -a_srs EPSG:32760 "$work/volcano.asc" "$work/auckland.tif"

names=(luxembourg tennessee salish-sea auckland)
mkdir -p docs
for name in "${names[@]}"; do
  "$tool" --dem "$work/$name.tif" --out "$work/$name" | tee "$work/$name.report"
  gdal_translate -q -of PNG -srcwin 100 100 1847 1847 -outsize 300 300 -r average \
    "$work/$name/ba.jpg" "docs/real-$name.png"
  rm -f "docs/real-$name.png.aux.xml"
done
$views || exit 0

. tools/xvfb.sh
start_xvfb -screen 0 1280x1024x24
for name in "${names[@]}"; do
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
convert \( "$v-luxembourg.png" "$v-tennessee.png" +append \) \( "$v-salish-sea.png" "$v-auckland.png" +append \) \
  -append -resize 75% docs/real-views.png
