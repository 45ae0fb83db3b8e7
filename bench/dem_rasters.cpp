// dem_rasters - writes the elevation rasters that the import's benchmark
// (tools/bench-dem.sh) imports: a sparse GeoTIFF that declares far more
// samples than the map holds, and a full-size SRTM tile with holes.
#include <cstdio>
#include <cstring>
#include <exception>

#include "DemRasters.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "sparse") != 0 && std::strcmp(argv[1], "srtm") != 0)) {
    std::fprintf(stderr, "usage: dem_rasters sparse|srtm FILE\n");
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "sparse") == 0) {
      constexpr int kSide = 40000, kPatch = 512;  // 1.6 G samples declared, 6.4 GB as floats
      test::WriteSparseGeoTiff(argv[2], kSide, kSide, kPatch, 1000);
    } else {
      constexpr int kOneArcSecond = 3601;
      test::WriteRaster(test::SrtmTile(kOneArcSecond), "SRTMHGT", argv[2]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dem_rasters: %s\n", e.what());
    return 1;
  }
  return 0;
}
