// Gdal.h - GDAL's handles as owned values, its errors kept to the thread that
// imports, and the two GDAL tools the import runs as library calls.
#pragma once

#include <cpl_error.h>
#include <cpl_port.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_srs_api.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

namespace maketerrain::dem {

class SlowStep;

struct CloseDataset {
  void operator()(void* dataset) const {
    if (dataset) GDALClose(dataset);
  }
};
using Dataset = std::unique_ptr<void, CloseDataset>;

struct DestroyTransformer {
  void operator()(void* transformer) const {
    if (transformer) GDALDestroyGenImgProjTransformer(transformer);
  }
};
using Transformer = std::unique_ptr<void, DestroyTransformer>;

struct DestroySrs {
  void operator()(OGRSpatialReferenceH srs) const { OSRDestroySpatialReference(srs); }
};
using Srs = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, DestroySrs>;

// While one lives, GDAL's own words on this thread go into the messages
// that name the file (CPLGetLastErrorMsg, see Reason) instead of standard
// error, and its block cache is bounded, so that a huge raster costs no more
// memory than a small one. The handler is this thread's alone: another
// thread of the process (a second import, the viewer's own use of GDAL)
// keeps its own.
class GdalSession {
 public:
  GdalSession();
  ~GdalSession();
  GdalSession(const GdalSession&) = delete;
  GdalSession& operator=(const GdalSession&) = delete;

 private:
  GIntBig cacheBefore_ = 0;
};

// GDAL's last error on one line: some of its messages run over several.
std::string Reason();

// A number as GDAL's tools read it back unchanged.
std::string Number(double value);

bool HasGeoreference(GDALDatasetH dataset);

// The raster `file`, read-only, by one of `drivers` (short names, ending in
// a null); empty when none of them can open it.
Dataset OpenRaster(const std::filesystem::path& file, const char* const* drivers);

// gdal_translate with `args` into a new dataset; empty when it fails.
Dataset Translate(GDALDatasetH source, const CPLStringList& args, SlowStep* step = nullptr);

// gdalwarp with `args` from `source` into a new dataset when `into` is empty,
// else onto `into`; returns the warped dataset, empty when it fails.
Dataset Warp(Dataset into, GDALDatasetH source, const CPLStringList& args, SlowStep& step);

// GDALAllRegister, which registers the drivers GDAL_SKIP does not name and
// unregisters those it does, and PROJ's network turned on or off for GDAL.
// Out of line, so that the sanitizers' reports can tell them: each ends by
// releasing a lock of GDAL's in a tail call, so that release seems to come
// from its caller.
void RegisterGdalDrivers();
void SetProjNetwork(bool on);

}  // namespace maketerrain::dem
