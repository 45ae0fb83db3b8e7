// DemRasters.h - small rasters written with GDAL itself in real formats, as
// the inputs of the elevation import's tests.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

struct Raster {
  int width = 0, height = 0, bands = 1;
  GDALDataType type = GDT_Float32;
  std::optional<std::array<double, 6>> transform;  // none: no georeference
  int epsg = 0;                                    // 0: no coordinate system
  std::optional<double> nodata;
  double scale = 1, offset = 0;
  std::function<double(int band, int column, int row)> value;
};

// Writes `raster` as `driver` ("GTiff", "SRTMHGT", "AAIGrid", ...) through a
// copy of an in-memory raster, as drivers that only copy require.
inline void WriteRaster(const Raster& raster, const char* driver, const std::filesystem::path& path) {
  GDALAllRegister();
  GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", raster.width, raster.height, raster.bands, raster.type,
                                nullptr);
  if (raster.transform) {
    std::array<double, 6> gt = *raster.transform;
    GDALSetGeoTransform(mem, gt.data());
  }
  if (raster.epsg != 0) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, raster.epsg);
    OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    GDALSetSpatialRef(mem, srs);
    OSRDestroySpatialReference(srs);
  }
  std::vector<double> row(static_cast<std::size_t>(raster.width));
  for (int b = 1; b <= raster.bands; ++b) {
    GDALRasterBandH band = GDALGetRasterBand(mem, b);
    if (raster.nodata) GDALSetRasterNoDataValue(band, *raster.nodata);
    if (raster.scale != 1 || raster.offset != 0) {
      GDALSetRasterScale(band, raster.scale);
      GDALSetRasterOffset(band, raster.offset);
    }
    for (int r = 0; r < raster.height; ++r) {
      for (int c = 0; c < raster.width; ++c) row[static_cast<std::size_t>(c)] = raster.value(b, c, r);
      if (GDALRasterIO(band, GF_Write, 0, r, raster.width, 1, row.data(), raster.width, 1, GDT_Float64, 0, 0) !=
          CE_None) {
        throw std::runtime_error("cannot fill the raster for " + path.string());
      }
    }
  }
  GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE, nullptr, nullptr, nullptr);
  GDALClose(mem);
  if (copy == nullptr)
    throw std::runtime_error(std::string("cannot write ") + path.string() + ": " + CPLGetLastErrorMsg());
  GDALClose(copy);
}

// A cone on a 30 m UTM grid (zone 32 N): base height at its rim and beyond,
// `peak` metres at the centre pixel.
inline Raster Cone(int side, double base, double peak) {
  Raster cone;
  cone.width = cone.height = side;
  cone.transform = std::array<double, 6>{400000, 30, 0, 5200000, 0, -30};
  cone.epsg = 32632;
  const double centre = (side - 1) / 2.0, radius = side / 2.0;
  cone.value = [=](int, int c, int r) {
    const double d = std::hypot(c - centre, r - centre) / radius;
    return base + (peak - base) * std::max(0.0, 1 - d);
  };
  return cone;
}

}  // namespace test
