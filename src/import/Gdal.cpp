// Gdal.cpp - GDAL's session, its messages and its tools as calls.
#include "Gdal.h"

#include <cpl_conv.h>
#include <gdal_utils.h>

#include <cctype>

#include "SlowStep.h"

namespace maketerrain::dem {
namespace {

// GDAL's cache of the raster's blocks while they are read and warped.
constexpr GIntBig kBlockCacheBytes = 64 << 20;

// One deleter serves both option types: the overload picks the GDAL call that matches the pointer
// held.
struct FreeOptions {
  void operator()(GDALTranslateOptions* o) const { GDALTranslateOptionsFree(o); }
  void operator()(GDALWarpAppOptions* o) const { GDALWarpAppOptionsFree(o); }
};

}  // namespace

[[gnu::noinline]] void RegisterGdalDrivers() { GDALAllRegister(); }

[[gnu::noinline]] void SetProjNetwork(bool on) { OSRSetPROJEnableNetwork(on ? TRUE : FALSE); }

GdalSession::GdalSession() {
  RegisterGdalDrivers();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  cacheBefore_ = GDALGetCacheMax64();
  GDALSetCacheMax64(kBlockCacheBytes);
  // Drops any error left from earlier work on this thread, so that Reason cannot report it as this
  // session's.
  CPLErrorReset();
}

GdalSession::~GdalSession() {
  GDALSetCacheMax64(cacheBefore_);
  CPLPopErrorHandler();
}

// Reads GDAL's last-error state, which a later GDAL call may overwrite, so call it straight after
// the failure. Each run of whitespace becomes one space and the ends are trimmed: "a\n  b\n" gives
// "a b".
std::string Reason() {
  const char* message = CPLGetLastErrorMsg();
  if (message == nullptr || *message == '\0') return "no reason given";
  std::string line;
  for (const char* c = message; *c; ++c) {
    // isspace is undefined for negative values, which bytes above 127 are where char is signed.
    const bool space = std::isspace(static_cast<unsigned char>(*c)) != 0;
    if (!space) line += *c;
    else if (!line.empty() && line.back() != ' ') line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Seventeen significant digits are enough to tell any two doubles apart; 0.1 is written
// 0.10000000000000001.
std::string Number(double value) { return CPLSPrintf("%.17g", value); }

// Both parts are needed: a raster with a geotransform but no coordinate system gives false.
bool HasGeoreference(GDALDatasetH dataset) {
  std::array<double, 6> gt{};
  return GDALGetGeoTransform(dataset, gt.data()) == CE_None && GDALGetSpatialRef(dataset) != nullptr;
}

Dataset OpenRaster(const std::filesystem::path& file, const char* const* drivers) {
  // The verbose flag makes a failed open leave an error message for Reason to give.
  return Dataset(GDALOpenEx(file.string().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, drivers,
                            nullptr, nullptr));
}

Dataset Translate(GDALDatasetH source, const CPLStringList& args, SlowStep* step) {
  std::unique_ptr<GDALTranslateOptions, FreeOptions> options(
      GDALTranslateOptionsNew(const_cast<char**>(args.List()), nullptr));
  if (!options) return {};
  if (step) GDALTranslateOptionsSetProgress(options.get(), ShowWhenSlow, step);
  Dataset made(GDALTranslate("", source, options.get(), nullptr));
  if (step) step->Finish(made != nullptr);
  return made;
}

// Takes `into` by value, so the caller gives it up even on failure, when it is closed on return.
Dataset Warp(Dataset into, GDALDatasetH source, const CPLStringList& args, SlowStep& step) {
  std::unique_ptr<GDALWarpAppOptions, FreeOptions> options(
      GDALWarpAppOptionsNew(const_cast<char**>(args.List()), nullptr));
  if (!options) return {};
  GDALWarpAppOptionsSetProgress(options.get(), ShowWhenSlow, &step);
  int usageError = FALSE;
  // GDALWarp takes a destination name or an open dataset, not both, so the name is null when
  // `into` is set.
  GDALDatasetH warped = GDALWarp(into ? nullptr : "", into.get(), 1, &source, options.get(), &usageError);
  step.Finish(warped != nullptr);
  if (warped == nullptr) return {};
  // Without the release, `into` and the returned Dataset would each close the same handle.
  if (into) into.release();  // GDAL hands back `into` itself
  return Dataset(warped);
}

}  // namespace maketerrain::dem
