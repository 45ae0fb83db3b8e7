// dem_cone - writes the end-to-end case's elevation raster: a GeoTIFF cone
// standing on a plain, its peak at the middle of the map, or with "flat" the
// plain alone.
#include <cstdio>
#include <cstring>

#include "../DemRasters.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "flat") != 0)) {
    std::fprintf(stderr, "usage: dem_cone FILE.tif [flat]\n");
    return 2;
  }
  // 9 km across on steps of 4.9 m: at true scale the peak stands 123 world
  // units high, under the viewer's first eye at 172.
  constexpr int kSide = 301;
  constexpr double kPlain = 200, kPeak = 600;
  test::WriteRaster(test::Cone(kSide, kPlain, argc == 3 ? kPlain : kPeak), "GTiff", argv[1]);
  return 0;
}
