# Sourced by the scripts that use the four real DEMs of Debian's sample data
# (tools/real-dem-pictures.sh, tools/dem-proofs.sh): REAL_DEMS names them in
# the order they are shown, make_real_dems writes them as GeoTIFFs, and
# import_real_dems imports each with the defaults.
# Needs: python3-matplotlib (two DEMs among its sample data, and numpy),
# python3-gdal, r-cran-terra (Luxembourg's elevation), r-cran-stars
# (Olinda's), gdal-bin.

REAL_DEMS=(luxembourg tennessee olinda salish-sea)

# make_real_dems FOLDER: FOLDER/NAME.tif for each of REAL_DEMS.
make_real_dems() {
  local out=$1 samples=/usr/share/matplotlib/mpl-data/sample_data
  # Luxembourg at 30 arc-seconds in degrees, no data outside its border.
  cp /usr/lib/R/site-library/terra/ex/elev.tif "$out/luxembourg.tif"
  # Olinda (Brazil) on a 90 m grid in UTM zone 25 S, from the coast inland.
  cp /usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif "$out/olinda.tif"
  # A ridge-and-valley DEM of Tennessee at 3 arc-seconds (its first row is the
  # north edge, at the latitude the file calls ymin), and a topo-bathymetric
  # grid of the Salish Sea with cells of 1/30 by about 1/46 degree, south row
  # first.
  /usr/bin/python3 - "$out" "$samples" <<'PY'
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
}

# import_real_dems FOLDER TOOL: each FOLDER/NAME.tif imported with the
# defaults by TOOL (the built make_terrain) into FOLDER/NAME, its report
# shown and kept in FOLDER/NAME.report.
import_real_dems() {
  local out=$1 tool=$2 name
  for name in "${REAL_DEMS[@]}"; do
    "$tool" --dem "$out/$name.tif" --out "$out/$name" | tee "$out/$name.report"
  done
}
