// DemImport.h - a data folder from an elevation raster, read, warped,
// filled and resampled by GDAL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "import/DataFolder.h"
#include "import/Heights.h"

namespace maketerrain {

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
  // What a raster may reach beyond its own bytes; all off, as the viewer runs
  // the import (see the drivers below).
  bool allowPicture = false;        // a picture imported as heights
  bool allowReferences = false;     // a file that names others, read with those in its folder
  bool referencesAnywhere = false;  // ... and those anywhere (never /proc, /sys or /dev)
  bool allowNetwork = false;        // GDAL's network file systems and URLs, with timeouts
};

// The GDAL drivers a raster is opened with, by their short names: those of
// elevation formats; of formats that can name other files to read, only with
// allowReferences; and of pictures, whose files are refused as heights
// without a georeference unless allowPicture. The ground's image is opened
// alike, and is no heights.
// netCDF and HFA are elevation formats in wide use (the desktop entry offers
// the viewer for netCDF); the files they read beside their own go through
// GDAL's guarded file layer, which keeps them in the raster's folder tree.
inline constexpr const char* kElevationDrivers[] = {"GTiff", "SRTMHGT",  "DTED", "AAIGrid", "GRASSASCIIGrid", "USGSDEM",
                                                    "EHdr",  "ENVI",     "XYZ",  "GSAG",    "GSBG",           "GS7BG",
                                                    "BT",    "Terragen", "HFA",  "netCDF"};
inline constexpr const char* kReferringDrivers[] = {"VRT"};
inline constexpr const char* kPictureDrivers[] = {"PNG", "JPEG", "GIF", "BMP", "WEBP"};

// With the network allowed, a request of GDAL's gives up after this long,
// and is not retried.
inline constexpr int kHttpTimeoutSeconds = 30;
inline constexpr int kHttpConnectTimeoutSeconds = 10;

// The exit status: 0 written, 2 a bad input (nothing written), 1 the output
// could not be made or written, and why. Each step of the import returns one.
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

// A slow step of the import (reading, warping, filling), as it goes: begun,
// `part` of it done (0..1, rising), then ended, well or not.
struct StepProgress {
  enum class State { kBegun, kGoing, kDone, kFailed };
  const char* label = "";
  State state = State::kBegun;
  double part = 0;
};

// What an import tells as it goes, each on the importing thread; any may be
// empty. The import itself writes nothing to the standard streams.
struct ImportProgress {
  std::function<void(double)> done;               // the share of the whole import done, 0..1, rising
  std::function<void(const StepProgress&)> step;  // each slow step's own progress
  WriteHooks writing;                             // while the folder is written
};

// What an import found and did, for the command line to tell.
struct ImportReport {
  std::string raster;  // as named
  int width = 0, height = 0, band = 1;
  double lowest = 0, highest = 0;  // metres
  std::string frame;               // the coordinate system, and how the heights were warped
  std::string turned;              // how its grid lies when it is not north up; empty when it is
  // The window read, and how many samples it was read at: fewer when thinned.
  int windowWidth = 0, windowHeight = 0, readWidth = 0, readHeight = 0;
  std::string thinning;                // the resampling that thinned it
  std::size_t noData = 0, filled = 0;  // of the area's samples
  bool fillAll = false;
  bool cropped = false;
  int column = 0, row = 0, areaWidth = 0, areaHeight = 0;  // of the map
  double stepMetres = 0;
  std::string resampling;         // of the heights
  bool resamplingChosen = false;  // by the import, not asked for
  ImportHeights heights;          // the scales of both height files
  std::string ground;             // how the ground picture was made
  std::filesystem::path out;
  bool keptSky = false;
  double seconds = 0;

  bool thinned() const { return readWidth < windowWidth || readHeight < windowHeight; }
};

// The exit status: 0 written, 2 a bad input (nothing written), 1 the output
// could not be made or written; when written, the report.
struct ImportResult {
  DemOutcome outcome;
  ImportReport report;

  bool ok() const { return outcome.ok(); }
};

ImportResult ImportDem(const DemRequest& request, const ImportProgress& progress = {});

}  // namespace maketerrain
