#!/usr/bin/env bash
# The README's pictures of an import's ground: one raster written here as an
# ASCII grid, imported twice by the built make_terrain - once with its heights
# declared as metres (coloured by height above sea level), once without a
# unit (coloured over the byte range) - and each ground picture scaled down
# to a PNG in docs/. Run from the repository's folder after a build.
set -euo pipefail

tool=${MAKE_TERRAIN:-build/bin/make_terrain}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 300 x 300 samples of 100 m on UTM zone 32 N: a sea in the south-west,
# a coastal plain, hills, and a massif in the north-east rising past 4000 m.
awk 'BEGIN {
  print "ncols 300"; print "nrows 300"; print "xllcorner 400000"; print "yllcorner 5000000"
  print "cellsize 100"; print "NODATA_value -9999"
  for (r = 0; r < 300; r++) {
    line = ""
    for (c = 0; c < 300; c++) {
      x = c / 299; y = 1 - r / 299; d = (x + y) / 2
      rise = d < 0.25 ? 0 : (d - 0.25) / 0.75
      h = -350 + 900 * d + 3900 * rise * rise * rise
      h += (120 + 700 * rise) * sin(17 * x + 5 * sin(9 * y)) * cos(13 * y - 4 * x)
      h += 40 * sin(61 * x) * cos(53 * y)
      line = line sprintf("%.1f ", h)
    }
    print line
  }
}' > "$work/land.asc"

# The same grid with its unit declared, as a DEM in metres declares it.
cat > "$work/metres.vrt" <<VRT
<VRTDataset rasterXSize="300" rasterYSize="300">
  <SRS>EPSG:32632</SRS>
  <GeoTransform>400000, 100, 0, 5030000, 0, -100</GeoTransform>
  <VRTRasterBand dataType="Float32" band="1">
    <UnitType>m</UnitType>
    <NoDataValue>-9999</NoDataValue>
    <SimpleSource>
      <SourceFilename relativeToVRT="1">land.asc</SourceFilename>
      <SourceBand>1</SourceBand>
    </SimpleSource>
  </VRTRasterBand>
</VRTDataset>
VRT

mkdir -p docs
picture() {
  "$tool" --dem "$1" --out "$work/$2"
  # The area alone (columns and rows 100..1946 of the map), 400 pixels a side.
  gdal_translate -q -of PNG -srcwin 100 100 1847 1847 -outsize 400 400 -r average \
    "$work/$2/ba.jpg" "docs/$2.png"
  rm -f "docs/$2.png.aux.xml"
}
picture "$work/metres.vrt" import-metres
picture "$work/land.asc" import-no-units
