// DemImport.h - a data folder from an elevation raster, read, warped,
// filled and resampled by GDAL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "DataFolder.h"

namespace maketerrain {

// The viewer draws every second sample of columns and rows 100..1946 (the
// normals reach two samples further): the imported area is fitted into this
// square so all of it is seen, and the rim around it is padding.
inline constexpr int kDrawnFirst = 100;
inline constexpr int kDrawnLast = 1946;
inline constexpr int kDrawnSide = kDrawnLast - kDrawnFirst + 1;

struct DemRequest {
  std::filesystem::path dem;
  int band = 1;
  bool crop = false;       // the central square instead of the whole area fitted in
  std::string resampling;  // empty: the import's choice, see HeightResampling
  bool fillAll = false;    // fill the nodata reaching the area's edge too
  std::string heightUnit;  // empty: the unit the raster declares, if any
  std::optional<double> exaggeration;
  std::filesystem::path image;  // empty: the ground is coloured from the heights
  std::filesystem::path out = "terrain";
  bool force = false;
  std::uint32_t seed = kDefaultSeed;  // for the sky and the ground's texture
};

// The exit status: 0 written, 2 a bad input (nothing written), 1 the output
// could not be made or written. Each step of the import returns one too.
struct DemOutcome {
  int status = 0;
  std::string error;

  bool ok() const { return status == 0; }
};

// The resampling names accepted, as GDAL spells them.
bool IsResampling(const std::string& name);
// The unit names --height-unit accepts: lengths, see HeightUnitNamed.
bool IsHeightUnit(const std::string& name);
inline constexpr const char* kResamplingNames = "nearest, bilinear, cubic, cubicspline, lanczos, average, mode";

// The heights' resampling when none is asked for: a smooth kernel where the
// area has more samples than the raster read (bilinear is flat between the
// raster's samples and creased at them, and cubic and lanczos ring at a
// cliff), bilinear where it has fewer.
inline constexpr const char* kEnlargingResampling = "cubicspline";
inline constexpr const char* kShrinkingResampling = "bilinear";

// Where an import's progress goes: the slow steps on `terminal` (when it is
// one), and the share of the whole import done, 0..1, rising, to `done`,
// called on the importing thread.
struct ImportProgress {
  std::FILE* terminal = nullptr;
  std::function<void(double)> done;
};

// Says what it does on `report` (nothing when null) and shows progress of
// slow steps on `progress`.
DemOutcome ImportDem(const DemRequest& request, std::FILE* report, std::FILE* progress);
DemOutcome ImportDem(const DemRequest& request, std::FILE* report, const ImportProgress& progress);

}  // namespace maketerrain
