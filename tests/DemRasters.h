// DemRasters.h - small rasters written with GDAL itself in real formats, as
// the inputs of the elevation import's tests.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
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

// A one-degree SRTM tile of `side` x `side` samples (3601 for one arc-second,
// 1201 for three) at 46..47 N, 7..8 E: ridges and valleys between 200 and
// 3500 m, with a few square holes of nodata, as real tiles have.
inline Raster SrtmTile(int side) {
  Raster tile;
  tile.width = tile.height = side;
  tile.type = GDT_Int16;
  const double step = 1.0 / (side - 1);
  tile.transform = std::array<double, 6>{7 - step / 2, step, 0, 47 + step / 2, 0, -step};
  tile.epsg = 4326;
  tile.nodata = -32768;
  tile.value = [side](int, int c, int r) {
    const double x = static_cast<double>(c) / side, y = static_cast<double>(r) / side;
    for (const auto& [hx, hy] : {std::pair{0.3, 0.4}, {0.7, 0.2}, {0.55, 0.8}}) {
      if (std::abs(x - hx) < 0.01 && std::abs(y - hy) < 0.01) return -32768.0;
    }
    const double ridges = std::sin(9 * x + 3 * std::sin(5 * y)) * std::cos(7 * y - 2 * x);
    return std::round(1850 + 1650 * ridges * (0.6 + 0.4 * std::sin(23 * x * y)));
  };
  return tile;
}

// A tiled GeoTIFF of `width` x `height` Float32 samples on a 30 m UTM grid in
// which only `patch` x `patch` samples at the middle are written, a cone of
// `peak` metres; the rest of the file holds no blocks at all, so it stays
// small however large it declares itself.
inline void WriteSparseGeoTiff(const std::filesystem::path& path, int width, int height, int patch, double peak) {
  GDALAllRegister();
  const char* options[] = {"TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", "PREDICTOR=3", nullptr};
  GDALDatasetH file = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1, GDT_Float32,
                                 const_cast<char**>(options));
  if (file == nullptr) throw std::runtime_error("cannot make " + path.string() + ": " + CPLGetLastErrorMsg());
  std::array<double, 6> gt{400000, 30, 0, 5200000, 0, -30};
  GDALSetGeoTransform(file, gt.data());
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 32632);
  GDALSetSpatialRef(file, srs);
  OSRDestroySpatialReference(srs);
  std::vector<float> cone(static_cast<std::size_t>(patch) * static_cast<std::size_t>(patch));
  const double centre = (patch - 1) / 2.0;
  for (int r = 0; r < patch; ++r) {
    for (int c = 0; c < patch; ++c) {
      const double d = std::hypot(c - centre, r - centre) / (patch / 2.0);
      cone[static_cast<std::size_t>(r) * static_cast<std::size_t>(patch) + static_cast<std::size_t>(c)] =
          static_cast<float>(peak * std::max(0.0, 1 - d));
    }
  }
  const CPLErr written = GDALRasterIO(GDALGetRasterBand(file, 1), GF_Write, (width - patch) / 2, (height - patch) / 2,
                                      patch, patch, cone.data(), patch, patch, GDT_Float32, 0, 0);
  GDALClose(file);
  if (written != CE_None) throw std::runtime_error("cannot write " + path.string() + ": " + CPLGetLastErrorMsg());
}

// A GeoTIFF of `side` x `side` Float32 samples stored deflated in a single
// strip, none of it written: a few hundred bytes on disk, one block of
// side * side * 4 bytes to read.
inline void WriteOneStripGeoTiff(const std::filesystem::path& path, int side) {
  GDALAllRegister();
  const std::string rows = "BLOCKYSIZE=" + std::to_string(side);
  const char* options[] = {"SPARSE_OK=TRUE", "COMPRESS=DEFLATE", "BIGTIFF=YES", rows.c_str(), nullptr};
  GDALDatasetH file = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), side, side, 1, GDT_Float32,
                                 const_cast<char**>(options));
  if (file == nullptr) throw std::runtime_error("cannot make " + path.string() + ": " + CPLGetLastErrorMsg());
  std::array<double, 6> gt{400000, 30, 0, 5200000, 0, -30};
  GDALSetGeoTransform(file, gt.data());
  GDALClose(file);
}

}  // namespace test
