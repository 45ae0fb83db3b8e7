// DemImport.cpp - the elevation raster's way into heightmap.raw and ba.jpg.
//
// The import is a row of steps, each returning a DemOutcome: the first that
// is not ok ends it, and nothing has been written by then unless it is the
// writing itself that failed.
#include "DemImport.h"

#include <QImage>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_progress.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "GroundPicture.h"
#include "HeightUnit.h"
#include "Heights.h"
#include "Landscape.h"
#include "PlacementFile.h"
#include "SkyPicture.h"

namespace maketerrain {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The exit statuses of DemOutcome.
constexpr int kBadInput = 2;    // nothing written
constexpr int kNotWritten = 1;  // the output could not be made or written

// A window of the raster up to this many samples is read at full resolution,
// a larger one at the resolution that makes it this many: about twice the
// drawn square's resolution each way, so the warp still has samples to
// spare, and 64 MB of floats however large the raster declares itself.
constexpr double kMostSamplesRead = 4096.0 * 4096.0;
// GDAL's cache of the raster's blocks while they are read and warped.
constexpr GIntBig kBlockCacheBytes = 64 << 20;
// A raster stored in larger blocks than this is refused: GDAL reads a block
// whole whatever the cache holds.
constexpr GIntBig kLargestBlockBytes = 256 << 20;
// Points on each edge of the area that are taken back into the raster to
// find the window it is read from, and the samples added around that
// window for the resampling's reach.
constexpr int kEdgePoints = 64;
constexpr double kWindowMargin = 4;
constexpr float kHole = std::numeric_limits<float>::quiet_NaN();
// GDAL's filling costs its reach for every hole, and a sea of nodata or the
// corners beyond a turned raster are holes by the million: it reaches this
// far, and samples farther from any data are filled from a grid this many
// times coarser.
constexpr double kNearReach = 32;
constexpr int kCoarseStep = 16;

DemOutcome Refusal(std::string error) { return {kBadInput, std::move(error)}; }
DemOutcome NotWritten(std::string error) { return {kNotWritten, std::move(error)}; }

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

struct FreeOptions {
  void operator()(GDALTranslateOptions* o) const { GDALTranslateOptionsFree(o); }
  void operator()(GDALWarpAppOptions* o) const { GDALWarpAppOptionsFree(o); }
};

// Where GDAL's own words go instead of standard error: into the messages
// that name the file. The handler is set for every thread too, as the warp's
// workers report from their own; and the block cache is bounded, so that a
// huge raster costs no more memory than a small one.
class GdalSession {
 public:
  GdalSession() {
    GDALAllRegister();
    before_ = CPLSetErrorHandler(CPLQuietErrorHandler);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    cacheBefore_ = GDALGetCacheMax64();
    GDALSetCacheMax64(kBlockCacheBytes);
    CPLErrorReset();
  }
  ~GdalSession() {
    GDALSetCacheMax64(cacheBefore_);
    CPLPopErrorHandler();
    CPLSetErrorHandler(before_);
  }
  GdalSession(const GdalSession&) = delete;
  GdalSession& operator=(const GdalSession&) = delete;

 private:
  CPLErrorHandler before_ = nullptr;
  GIntBig cacheBefore_ = 0;
};

// GDAL's last error on one line: some of its messages run over several.
std::string Reason() {
  const char* message = CPLGetLastErrorMsg();
  if (message == nullptr || *message == '\0') return "no reason given";
  std::string line;
  for (const char* c = message; *c; ++c) {
    const bool space = std::isspace(static_cast<unsigned char>(*c)) != 0;
    if (!space) line += *c;
    else if (!line.empty() && line.back() != ' ') line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The resamplings that both GDAL's warp and its thinned reading know.
constexpr std::array<const char*, 7> kResamplings{"nearest", "bilinear", "cubic", "cubicspline",
                                                  "lanczos", "average",  "mode"};

// How a raster larger than a full reading is thinned: nearest and mode keep
// to values that are there, every other resampling starts from the average.
const char* ReducedReading(const std::string& resampling) {
  return resampling == "nearest" || resampling == "mode" ? resampling.c_str() : "average";
}

// The share of the whole import that each step with a progress of its own
// stands for: where it begins and where it ends, of 1.
struct Share {
  double from, to;
};
constexpr Share kReadingShare{0.0, 0.4};
constexpr Share kWarpingShare{0.4, 0.65};
constexpr Share kFillingShare{0.65, 0.8};
constexpr Share kImageReadingShare{0.8, 0.85};
constexpr Share kImageWarpingShare{0.85, 0.9};
constexpr double kPaintedShare = 0.9;  // the ground picture made; then the files are written

// Progress of a slow step on a terminal, shown once the step has taken a
// second; where standard error is a file or a pipe, only the messages go.
// A listener hears every step's progress as its share of the whole import.
struct SlowStep {
  const ImportProgress& progress;
  const char* label;
  Share share;
  std::FILE* to = progress.terminal;
  Clock::time_point start = Clock::now();
  bool terminal = to != nullptr && isatty(fileno(to));
  int ticks = -1;  // of 40; -1 while nothing is shown

  void Show(double done) {
    const double part = done > 0 ? std::min(done, 1.0) : 0.0;  // NaN too
    if (progress.done) progress.done(share.from + part * (share.to - share.from));
    if (!terminal) return;
    if (ticks < 0) {
      if (Clock::now() - start < std::chrono::seconds(1)) return;
      std::fprintf(to, "%s: 0", label);
      ticks = 0;
    }
    constexpr int kTicks = 40;
    for (const int upTo = static_cast<int>(part * kTicks); ticks < upTo;) {
      ++ticks;
      if (ticks % 4 == 0) std::fprintf(to, "%d", ticks / 4 * 10);
      else std::fputc('.', to);
    }
    std::fflush(to);
  }
  // A step that fails after showing its progress ends the line, so the
  // message that says why stands on a line of its own.
  void Finish(bool done) {
    if (done && progress.done) progress.done(share.to);
    if (ticks < 0) return;
    if (done) Show(1.0);
    std::fputs(done ? " - done.\n" : "\n", to);
  }
};

int CPL_STDCALL ShowWhenSlow(double done, const char*, void* data) {
  static_cast<SlowStep*>(data)->Show(done);
  return TRUE;
}

// gdal_translate with `args` into a new dataset; empty when it fails.
Dataset Translate(GDALDatasetH source, const CPLStringList& args, SlowStep* step = nullptr) {
  std::unique_ptr<GDALTranslateOptions, FreeOptions> options(
      GDALTranslateOptionsNew(const_cast<char**>(args.List()), nullptr));
  if (!options) return {};
  if (step) GDALTranslateOptionsSetProgress(options.get(), ShowWhenSlow, step);
  Dataset made(GDALTranslate("", source, options.get(), nullptr));
  if (step) step->Finish(made != nullptr);
  return made;
}

// gdalwarp with `args` from `source` into a new dataset when `into` is empty,
// else onto `into`; returns the warped dataset, empty when it fails.
Dataset Warp(Dataset into, GDALDatasetH source, const CPLStringList& args, SlowStep& step) {
  std::unique_ptr<GDALWarpAppOptions, FreeOptions> options(
      GDALWarpAppOptionsNew(const_cast<char**>(args.List()), nullptr));
  if (!options) return {};
  GDALWarpAppOptionsSetProgress(options.get(), ShowWhenSlow, &step);
  int usageError = FALSE;
  GDALDatasetH warped = GDALWarp(into ? nullptr : "", into.get(), 1, &source, options.get(), &usageError);
  step.Finish(warped != nullptr);
  if (warped == nullptr) return {};
  if (into) into.release();  // GDAL hands back `into` itself
  return Dataset(warped);
}

bool HasGeoreference(GDALDatasetH dataset) {
  std::array<double, 6> gt{};
  return GDALGetGeoTransform(dataset, gt.data()) == CE_None && GDALGetSpatialRef(dataset) != nullptr;
}

std::string Number(double value) { return CPLSPrintf("%.17g", value); }

// minX, minY, maxX, maxY in a frame's coordinates.
using Extent = std::array<double, 4>;

// Samples of a raster: the first column and row, how many of each.
struct Window {
  int xOff = 0, yOff = 0, xSize = 0, ySize = 0;
};

// --- the steps' results ---

// The elevation raster as opened, and the image to lay on it if one was given.
struct Source {
  std::string name;  // for the messages
  Dataset dataset;
  GDALRasterBandH band = nullptr;  // the band asked for
  int width = 0, height = 0;
  int hasNoData = FALSE;
  double noData = 0;
  double valueScale = 1, valueOffset = 0;  // metres = value * scale + offset
  HeightUnit unit;                         // metres when not known
  bool hasTransform = false;
  // The band alone, with the georeference the import goes by: the raster's,
  // or without one a grid of one metre a sample, north up.
  Dataset one;
  Dataset image;
};

// The north-up coordinates the heights are warped into, and where the whole
// raster lies in them.
struct Frame {
  std::string wkt;  // its coordinate system; empty: the raster's own
  double metresPerUnit = 1;
  Transformer transformer;  // raster samples to frame coordinates and back
  Extent extent{};          // all of the raster
  std::string how;          // for the report
  std::string turned;       // how the raster's grid lies when it is not north up
};

// Where the area lies in the 2048-square map, padding elsewhere.
struct Placement {
  int column = 0, row = 0, width = 0, height = 0;
  double step = 0;  // metres of ground per sample step
  Extent area{};    // the part of the frame the area shows
};

// The part of the raster under the area, read as metres, NaN where a sample
// has no data: its nodata value, or not a finite number.
struct Reading {
  Dataset grid;
  Window window;              // of the raster
  int width = 0, height = 0;  // the grid's samples
  std::size_t holes = 0;      // of the grid's
  bool reduced() const { return width < window.xSize || height < window.ySize; }
};

// The heights warped onto the area, the placement's size, north up.
struct Working {
  Dataset dataset;
  GDALRasterBandH band = nullptr;
  std::array<double, 6> gt{};
  std::string resampling;  // the heights' own, as GDAL spells it
  bool chosen = false;     // by the import, not asked for
};

// The area's heights in metres, row after row, at the placement's size; NaN
// where the area has no data (nodata reaching its edge, left unfilled).
struct Heights {
  std::vector<float> metres;
  double lowest = 0, highest = 0;
  std::size_t noData = 0;  // of the area's samples, before filling
  std::size_t filled = 0;  // of them
};

// The heights on the byte scale, and which samples are the area's.
struct Map {
  Landscape land;
  GroundStyle style;
};

struct Ground {
  QImage picture;
  std::string how;  // for the report
};

// The area fitted whole into the drawn square, or its central square.
Placement Place(const Frame& f, bool crop) {
  Placement p;
  const double across = (f.extent[2] - f.extent[0]) * f.metresPerUnit;
  const double down = (f.extent[3] - f.extent[1]) * f.metresPerUnit;
  const double side = crop ? std::min(across, down) : std::max(across, down);
  p.step = side / kDrawnSide;
  p.width = std::clamp(static_cast<int>(std::lround(std::min(across, side) / p.step)), 2, kDrawnSide);
  p.height = std::clamp(static_cast<int>(std::lround(std::min(down, side) / p.step)), 2, kDrawnSide);
  p.column = kDrawnFirst + (kDrawnSide - p.width) / 2;
  p.row = kDrawnFirst + (kDrawnSide - p.height) / 2;
  // The area's edges are the raster's (or the square's) own, so that no
  // sample lies beyond them however few the samples across.
  const double halfX = std::min(across, side) / f.metresPerUnit / 2, halfY = std::min(down, side) / f.metresPerUnit / 2;
  const double x = (f.extent[0] + f.extent[2]) / 2, y = (f.extent[1] + f.extent[3]) / 2;
  p.area = {x - halfX, y - halfY, x + halfX, y + halfY};
  return p;
}

// The map's georeference in the frame: pixel (c, r) of the 2048-square picture.
std::array<double, 6> MapTransform(const Working& w, const Placement& p) {
  return {w.gt[0] - p.column * w.gt[1], w.gt[1], 0, w.gt[3] - p.row * w.gt[5], 0, w.gt[5]};
}

// How a geotransform's grid lies against north up, for the report; empty
// when it is north up.
std::string Turned(const std::array<double, 6>& gt) {
  if (gt[2] == 0 && gt[4] == 0 && gt[1] > 0 && gt[5] < 0) return {};
  // The bearing of the grid's top, 0 north and 90 east; a grid whose columns
  // run the other way round than north up's is mirrored too.
  const double bearing = std::atan2(-gt[2] + 0.0, -gt[5] + 0.0) * 180 / M_PI;
  const bool mirrored = gt[1] * gt[5] - gt[2] * gt[4] > 0;
  const double turn = std::abs(bearing);
  std::string text = "its grid is ";
  if (turn < 0.05) {
    text += "mirrored";
  } else {
    text += CPLSPrintf("turned %.1f degrees", turn);
    if (turn < 179.95) text += bearing > 0 ? " clockwise" : " anticlockwise";
    text += " from north up";
    if (mirrored) text += ", and mirrored";
  }
  return text + ": warped north up";
}

// --- the steps ---

DemOutcome RefuseOverwriting(const DemRequest& request) {
  if (request.force) return {};
  for (const char* name : {"heightmap.raw", "ba.jpg"}) {
    std::error_code ignored;
    if (fs::exists(request.out / name, ignored)) {
      return Refusal((request.out / name).string() + " already exists; --force replaces it");
    }
  }
  return {};
}

Dataset OpenRaster(const fs::path& file) {
  return Dataset(GDALOpenEx(file.string().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr,
                            nullptr, nullptr));
}

// Band N alone as a VRT, with the georeference the import goes by. A grid
// that maps its samples onto a line or a point is refused.
DemOutcome MakeOneBand(const DemRequest& request, Source& s) {
  std::array<double, 6> gt{};
  s.hasTransform = GDALGetGeoTransform(s.dataset.get(), gt.data()) == CE_None;
  if (s.hasTransform) {
    const double det = gt[1] * gt[5] - gt[2] * gt[4];
    const std::string named = s.name + ": its geotransform (" +
                              CPLSPrintf("%g, %g, %g, %g, %g, %g", gt[0], gt[1], gt[2], gt[3], gt[4], gt[5]) + ")";
    if (det == 0) return Refusal(named + " puts the samples on a line or a point, not over an area");
    if (!std::all_of(gt.begin(), gt.end(), [](double v) { return std::isfinite(v); }) || !std::isfinite(det)) {
      return Refusal(named + " spreads the samples over an area too large to measure");
    }
  }
  CPLStringList args;
  for (const char* a : {"-of", "VRT", "-b"}) args.AddString(a);
  args.AddString(std::to_string(request.band).c_str());
  s.one = Translate(s.dataset.get(), args);
  if (!s.one) return Refusal(s.name + ": GDAL cannot read band " + std::to_string(request.band) + ": " + Reason());
  if (!s.hasTransform) {
    gt = {0, 1, 0, 0, 0, -1};
    if (GDALSetGeoTransform(s.one.get(), gt.data()) != CE_None || GDALSetSpatialRef(s.one.get(), nullptr) != CE_None) {
      return Refusal(s.name + ": GDAL cannot lay it out: " + Reason());
    }
  }
  return {};
}

// The raster and its band, refused when it has no such band, is not an area
// or holds no heights.
DemOutcome OpenSource(const DemRequest& request, Source& s) {
  s.name = request.dem.string();
  s.dataset = OpenRaster(request.dem);
  if (!s.dataset) return Refusal(s.name + ": GDAL cannot open it: " + Reason());
  const int bands = GDALGetRasterCount(s.dataset.get());
  if (request.band < 1 || request.band > bands) {
    return Refusal(s.name + ": has no band " + std::to_string(request.band) + " (it has " + std::to_string(bands) +
                   ")");
  }
  s.width = GDALGetRasterXSize(s.dataset.get());
  s.height = GDALGetRasterYSize(s.dataset.get());
  if (s.width < 2 || s.height < 2) {
    return Refusal(s.name + ": is " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                   " samples; an area needs at least 2 x 2");
  }
  s.band = GDALGetRasterBand(s.dataset.get(), request.band);
  if (s.band == nullptr) return Refusal(s.name + ": GDAL cannot read band " + std::to_string(request.band));
  // A height is one real number; what a complex band holds (a radar's
  // echoes, a transform) is not, and its real part alone would be a guess.
  const GDALDataType type = GDALGetRasterDataType(s.band);
  if (GDALDataTypeIsComplex(type)) {
    return Refusal(s.name + ": band " + std::to_string(request.band) + " holds complex numbers (" +
                   GDALGetDataTypeName(type) + "), not heights");
  }
  // GDAL holds a whole block of the file to read any of it: one the size
  // of the raster (a compressed TIFF in a single strip) costs all of it.
  int blockWidth = 0, blockHeight = 0;
  GDALGetBlockSize(s.band, &blockWidth, &blockHeight);
  const double blockBytes = static_cast<double>(blockWidth) * blockHeight * GDALGetDataTypeSizeBytes(type);
  if (blockBytes > kLargestBlockBytes) {
    return Refusal(s.name + ": it is stored in blocks of " + std::to_string(blockWidth) + " x " +
                   std::to_string(blockHeight) + " samples, " + CPLSPrintf("%.0f", blockBytes / (1 << 20)) +
                   " MB each, and GDAL reads a whole block at a time; at most " +
                   std::to_string(kLargestBlockBytes >> 20) + " MB is read at once");
  }
  // One sample read at once: a raster that cannot be read at all (a VRT
  // that names itself) is refused with GDAL's first words on it, before
  // later steps bury them under their own.
  float first = 0;
  if (GDALRasterIO(s.band, GF_Read, 0, 0, 1, 1, &first, 1, 1, GDT_Float32, 0, 0) != CE_None) {
    return Refusal(s.name + ": GDAL cannot read it: " + Reason());
  }
  s.noData = GDALGetRasterNoDataValue(s.band, &s.hasNoData);
  s.valueScale = GDALGetRasterScale(s.band, nullptr);
  s.valueOffset = GDALGetRasterOffset(s.band, nullptr);
  // A unit given on the command line stands for a raster that declares none
  // (most GeoTIFF DEMs) or declares it wrongly.
  s.unit = request.heightUnit.empty() ? HeightUnitOf(s.band, GDALGetSpatialRef(s.dataset.get()))
                                      : HeightUnitNamed(request.heightUnit);
  s.valueScale *= s.unit.metres;
  s.valueOffset *= s.unit.metres;
  if (DemOutcome o = MakeOneBand(request, s); !o.ok()) return o;
  if (!request.image.empty()) {
    CPLErrorReset();
    s.image = OpenRaster(request.image);
    if (!s.image) return Refusal(request.image.string() + ": GDAL cannot open it: " + Reason());
  }
  return {};
}

// The WKT of an azimuthal equidistant projection on the datum of
// `geographic`, centred on lat, lon; empty when GDAL cannot make it.
std::string MetricProjection(OGRSpatialReferenceH geographic, double lat, double lon) {
  const Srs metric(OSRNewSpatialReference(nullptr));
  if (!metric || OSRCopyGeogCSFrom(metric.get(), geographic) != OGRERR_NONE ||
      OSRSetAE(metric.get(), lat, lon, 0, 0) != OGRERR_NONE) {
    return {};
  }
  char* wkt = nullptr;
  const bool exported = OSRExportToWkt(metric.get(), &wkt) == OGRERR_NONE && wkt != nullptr;
  std::string text = exported ? wkt : "";
  CPLFree(wkt);
  return text;
}

// The coordinate system as a user knows it: its name and EPSG code, as
// "WGS 84 / UTM zone 32N (EPSG:32632)"; the code is looked up when the
// raster gives none.
std::string SystemName(OGRSpatialReferenceH srs) {
  const Srs copy(OSRClone(srs));
  if (!copy) return "a coordinate system GDAL cannot name";
  const char* name = OSRGetName(copy.get());
  std::string text = name != nullptr && *name != '\0' ? name : "an unnamed coordinate system";
  if (OSRGetAuthorityCode(copy.get(), nullptr) == nullptr) OSRAutoIdentifyEPSG(copy.get());
  const char* authority = OSRGetAuthorityName(copy.get(), nullptr);
  const char* code = OSRGetAuthorityCode(copy.get(), nullptr);
  if (authority != nullptr && code != nullptr) text += std::string(" (") + authority + ":" + code + ")";
  return text;
}

// Its datum's name, GDAL's underscores as spaces.
std::string DatumName(OGRSpatialReferenceH srs) {
  const char* datum = OSRGetAttrValue(srs, "DATUM", 0);
  std::string text = datum != nullptr ? datum : "";
  std::replace(text.begin(), text.end(), '_', ' ');
  return text.empty() ? "an unnamed datum" : text;
}

// A projected system's unit of length, in words.
std::string UnitWords(OGRSpatialReferenceH srs, double metresPerUnit) {
  if (metresPerUnit == 1) return "in metres";
  char* unit = nullptr;
  OSRGetLinearUnits(srs, &unit);
  return std::string("in units of ") + (unit != nullptr ? unit : "length") + ", " + ShownNumber(metresPerUnit, 4) +
         " m each";
}

// A raster in degrees goes into the metric projection centred on it, where
// a step is the same ground distance both ways; any other stays in its own
// coordinates, whose units say how long a step is.
DemOutcome ChooseFrame(const Source& s, Frame& f) {
  std::array<double, 6> gt{};
  GDALGetGeoTransform(s.one.get(), gt.data());
  const OGRSpatialReferenceH srs = s.hasTransform ? GDALGetSpatialRef(s.dataset.get()) : nullptr;
  if (srs != nullptr && OSRIsGeographic(srs)) {
    const double lon = gt[0] + gt[1] * s.width / 2 + gt[2] * s.height / 2;
    const double lat = gt[3] + gt[4] * s.width / 2 + gt[5] * s.height / 2;
    f.wkt = MetricProjection(srs, lat, lon);
    if (f.wkt.empty()) return Refusal(s.name + ": GDAL cannot make a metric projection centred on it: " + Reason());
    f.how = "coordinate system: " + SystemName(srs) + ", latitude and longitude on the datum " + DatumName(srs) +
            CPLSPrintf("; warped from degrees to an azimuthal equidistant projection centred on %.4f %s, %.4f %s",
                       std::abs(lat), lat < 0 ? "S" : "N", std::abs(lon), lon < 0 ? "W" : "E");
  } else {
    if (srs != nullptr && OSRIsProjected(srs)) f.metresPerUnit = OSRGetLinearUnits(srs, nullptr);
    if (!(f.metresPerUnit > 0) || !std::isfinite(f.metresPerUnit)) f.metresPerUnit = 1;
    f.how = !s.hasTransform  ? "no georeference: one sample of the raster is taken as one metre of ground"
            : srs == nullptr ? "no coordinate system: its units are taken as metres"
                             : "coordinate system: " + SystemName(srs) + ", " + UnitWords(srs, f.metresPerUnit);
  }
  if (s.hasTransform) f.turned = Turned(gt);
  return {};
}

// The frame, and where all of the raster lies in it.
DemOutcome MakeFrame(const Source& s, Frame& f) {
  if (DemOutcome o = ChooseFrame(s, f); !o.ok()) return o;
  CPLStringList options;
  if (!f.wkt.empty()) options.SetNameValue("DST_SRS", f.wkt.c_str());
  f.transformer.reset(GDALCreateGenImgProjTransformer2(s.one.get(), nullptr, options.List()));
  if (!f.transformer) return Refusal(s.name + ": GDAL cannot find where it lies: " + Reason());
  std::array<double, 6> gt{};
  int pixels = 0, lines = 0;
  if (GDALSuggestedWarpOutput2(s.one.get(), GDALGenImgProjTransform, f.transformer.get(), gt.data(), &pixels, &lines,
                               f.extent.data(), 0) != CE_None) {
    return Refusal(s.name + ": GDAL cannot find where it lies: " + Reason());
  }
  const double across = (f.extent[2] - f.extent[0]) * f.metresPerUnit;
  const double down = (f.extent[3] - f.extent[1]) * f.metresPerUnit;
  if (!(across > 0 && down > 0) || !std::isfinite(across) || !std::isfinite(down)) {
    return Refusal(s.name + ": its area has no extent that can be measured");
  }
  return {};
}

// How many times fewer samples each way a window is read at: none up to
// kMostSamplesRead, beyond it as many as make that many.
double Thinning(double xSize, double ySize) { return std::sqrt(std::max(1.0, xSize * ySize / kMostSamplesRead)); }

// The window of a raster of width x height samples under `area`, whose
// coordinates `transformer` takes back to the raster's samples: the area's
// edges taken back, with a margin for the resampling; all of the raster
// when they cannot be.
Window WindowUnder(void* transformer, const Extent& area, int width, int height) {
  std::vector<double> x, y;
  for (int i = 0; i <= kEdgePoints; ++i) {
    const double t = static_cast<double>(i) / kEdgePoints;
    const double ax = area[0] + t * (area[2] - area[0]), ay = area[1] + t * (area[3] - area[1]);
    for (const auto& [px, py] : {std::pair{ax, area[1]}, {ax, area[3]}, {area[0], ay}, {area[2], ay}}) {
      x.push_back(px);
      y.push_back(py);
    }
  }
  std::vector<double> z(x.size(), 0);
  std::vector<int> ok(x.size(), FALSE);
  const Window whole{0, 0, width, height};
  if (!GDALGenImgProjTransform(transformer, TRUE, static_cast<int>(x.size()), x.data(), y.data(), z.data(),
                               ok.data()) ||
      !std::all_of(ok.begin(), ok.end(), [](int v) { return v != FALSE; })) {
    return whole;
  }
  const auto [left, right] = std::minmax_element(x.begin(), x.end());
  const auto [top, bottom] = std::minmax_element(y.begin(), y.end());
  if (!std::isfinite(*left + *right + *top + *bottom)) return whole;
  // The margin is in samples of the grid read, which may be thinned.
  const double margin = kWindowMargin * Thinning(*right - *left, *bottom - *top);
  const auto clampTo = [](double v, int most) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(most)));
  };
  const int x0 = clampTo(std::floor(*left - margin), width), x1 = clampTo(std::ceil(*right + margin), width);
  const int y0 = clampTo(std::floor(*top - margin), height), y1 = clampTo(std::ceil(*bottom + margin), height);
  if (x1 - x0 < 2 || y1 - y0 < 2) return whole;
  return {x0, y0, x1 - x0, y1 - y0};
}

// The window of `raster` in memory as `type`, thinned by `resampling` to
// width x height samples when it has more; empty when GDAL cannot read it.
Dataset ReadWindow(GDALDatasetH raster, const Window& w, int width, int height, const char* type,
                   const char* resampling, SlowStep& step) {
  CPLStringList args;
  for (const char* a : {"-of", "MEM", "-ot", type, "-srcwin"}) args.AddString(a);
  for (int v : {w.xOff, w.yOff, w.xSize, w.ySize}) args.AddString(std::to_string(v).c_str());
  if (width < w.xSize || height < w.ySize) {
    for (const std::string& a : {std::string("-outsize"), std::to_string(width), std::to_string(height),
                                 std::string("-r"), std::string(resampling)}) {
      args.AddString(a.c_str());
    }
  }
  return Translate(raster, args, &step);
}

// The samples of the reading in metres, NaN where there is no data, counted.
DemOutcome MarkHoles(const Source& s, Reading& r) {
  GDALRasterBandH band = GDALGetRasterBand(r.grid.get(), 1);
  if (band == nullptr) return Refusal(s.name + ": GDAL cannot read it: " + Reason());
  const auto noData = static_cast<float>(s.noData);
  std::vector<float> row(static_cast<std::size_t>(r.width));
  r.holes = 0;
  for (int y = 0; y < r.height; ++y) {
    if (GDALRasterIO(band, GF_Read, 0, y, r.width, 1, row.data(), r.width, 1, GDT_Float32, 0, 0) != CE_None) {
      return Refusal(s.name + ": GDAL cannot read it: " + Reason());
    }
    for (float& v : row) {
      const double metres = v * s.valueScale + s.valueOffset;
      // NaN, the infinities and what no float holds are no heights either.
      const bool hole = (s.hasNoData && v == noData) || !(std::abs(metres) < std::numeric_limits<float>::max());
      v = hole ? kHole : static_cast<float>(metres);
      r.holes += hole;
    }
    if (GDALRasterIO(band, GF_Write, 0, y, r.width, 1, row.data(), r.width, 1, GDT_Float32, 0, 0) != CE_None) {
      return NotWritten(s.name + ": GDAL cannot keep its heights: " + Reason());
    }
  }
  GDALSetRasterScale(band, 1);
  GDALSetRasterOffset(band, 0);
  GDALSetRasterNoDataValue(band, kHole);
  return {};
}

// The window under the area read as metres, thinned when it holds more
// samples than a full reading; a window that holds no height is refused.
DemOutcome ReadSource(const DemRequest& request, const Source& s, const Frame& f, const Placement& p,
                      const ImportProgress& progress, Reading& r) {
  r.window = WindowUnder(f.transformer.get(), p.area, s.width, s.height);
  const double thinned = Thinning(r.window.xSize, r.window.ySize);
  r.width = std::max(2, static_cast<int>(std::lround(r.window.xSize / thinned)));
  r.height = std::max(2, static_cast<int>(std::lround(r.window.ySize / thinned)));
  SlowStep step{progress, "reading", kReadingShare};
  r.grid = ReadWindow(s.one.get(), r.window, r.width, r.height, "Float32", ReducedReading(request.resampling), step);
  if (!r.grid) return Refusal(s.name + ": GDAL cannot read it: " + Reason());
  if (DemOutcome o = MarkHoles(s, r); !o.ok()) return o;
  if (r.holes < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height)) return {};
  const bool whole = r.window.xSize == s.width && r.window.ySize == s.height;
  std::string error = s.name + ": " + (whole ? "band " : "the area imported of band ") + std::to_string(request.band) +
                      " holds no data: every sample" + (r.reduced() ? " read" : "") + " is ";
  if (s.hasNoData) error += std::string("the nodata value ") + CPLSPrintf("%g", s.noData) + ", ";
  return Refusal(error + "NaN or infinite");
}

// The resampling asked for, else a smooth one where the area has more
// samples than the grid read (a raster enlarged), bilinear where fewer.
std::string HeightResampling(const DemRequest& request, const Placement& p, const Reading& r) {
  if (!request.resampling.empty()) return request.resampling;
  const double area = static_cast<double>(p.width) * p.height, read = static_cast<double>(r.width) * r.height;
  return area > read ? kEnlargingResampling : kShrinkingResampling;
}

// The reading warped onto the area at the placement's size, north up; what
// lies beyond the raster's edges has no data, as its nodata has.
DemOutcome WarpOntoArea(const DemRequest& request, const Source& s, const Frame& f, const Placement& p,
                        const Reading& r, const ImportProgress& progress, Working& w) {
  w.resampling = HeightResampling(request, p, r);
  w.chosen = request.resampling.empty();
  CPLStringList args;
  for (const char* a : {"-of", "MEM", "-ot", "Float32", "-srcnodata", "nan", "-dstnodata", "nan"}) args.AddString(a);
  if (!f.wkt.empty()) {
    args.AddString("-t_srs");
    args.AddString(f.wkt.c_str());
  }
  args.AddString("-te");
  for (double v : p.area) args.AddString(Number(v).c_str());
  args.AddString("-ts");
  args.AddString(std::to_string(p.width).c_str());
  args.AddString(std::to_string(p.height).c_str());
  args.AddString("-r");
  args.AddString(w.resampling.c_str());
  for (const char* a : {"-wo", "NUM_THREADS=ALL_CPUS", "-multi"}) args.AddString(a);
  SlowStep step{progress, "warping", kWarpingShare};
  w.dataset = Warp(Dataset(), r.grid.get(), args, step);
  if (!w.dataset) return Refusal(s.name + ": GDAL cannot warp it: " + Reason());
  w.band = GDALGetRasterBand(w.dataset.get(), 1);
  if (w.band == nullptr || GDALGetGeoTransform(w.dataset.get(), w.gt.data()) != CE_None) {
    return Refusal(s.name + ": GDAL cannot warp it: " + Reason());
  }
  return {};
}

// The area's heights in metres as the working grid holds them.
DemOutcome ReadHeights(const Source& s, const Working& w, const Placement& p, Heights& h) {
  h.metres.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0.0f);
  if (GDALRasterIO(w.band, GF_Read, 0, 0, p.width, p.height, h.metres.data(), p.width, p.height, GDT_Float32, 0, 0) !=
      CE_None) {
    return Refusal(s.name + ": GDAL cannot read it back: " + Reason());
  }
  return {};
}

// The lowest and highest height; returns how many samples have none.
std::size_t Span(Heights& h) {
  std::size_t holes = 0;
  h.lowest = std::numeric_limits<double>::infinity();
  h.highest = -h.lowest;
  for (float v : h.metres) {
    if (std::isnan(v)) {
      ++holes;
      continue;
    }
    h.lowest = std::min(h.lowest, static_cast<double>(v));
    h.highest = std::max(h.highest, static_cast<double>(v));
  }
  return holes;
}

// The holes of `band` within `reach` samples of data, filled by GDAL's
// interpolation; those beyond it stay holes.
DemOutcome FillNear(const Source& s, GDALRasterBandH band, double reach, SlowStep* step) {
  CPLStringList options;
  options.SetNameValue("TEMP_FILE_DRIVER", "MEM");  // nothing written beside the raster
  const CPLErr filled = GDALFillNodata(band, nullptr, reach, 0, 0, options.List(), step ? ShowWhenSlow : nullptr, step);
  if (step) step->Finish(filled == CE_None);
  if (filled != CE_None) return Refusal(s.name + ": GDAL cannot fill its holes: " + Reason());
  return {};
}

// The holes far from any data given the heights of a grid kCoarseStep times
// coarser, filled whole and resampled back up.
DemOutcome FillFar(const Source& s, const Working& w, const Placement& p, Heights& h) {
  const int width = std::max(2, (p.width + kCoarseStep - 1) / kCoarseStep);
  const int height = std::max(2, (p.height + kCoarseStep - 1) / kCoarseStep);
  GDALDriverH mem = GDALGetDriverByName("MEM");
  const Dataset coarse(mem ? GDALCreate(mem, "", width, height, 1, GDT_Float32, nullptr) : nullptr);
  GDALRasterBandH band = coarse ? GDALGetRasterBand(coarse.get(), 1) : nullptr;
  std::vector<float> samples(static_cast<std::size_t>(std::max(width * height, p.width * p.height)));
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = GRIORA_Average;  // of the samples that have data
  if (band == nullptr || GDALSetRasterNoDataValue(band, kHole) != CE_None ||
      GDALRasterIOEx(w.band, GF_Read, 0, 0, p.width, p.height, samples.data(), width, height, GDT_Float32, 0, 0,
                     &extra) != CE_None ||
      GDALRasterIO(band, GF_Write, 0, 0, width, height, samples.data(), width, height, GDT_Float32, 0, 0) != CE_None) {
    return Refusal(s.name + ": GDAL cannot make a coarser grid to fill its holes from: " + Reason());
  }
  if (DemOutcome o = FillNear(s, band, std::max(width, height), nullptr); !o.ok()) return o;
  extra.eResampleAlg = GRIORA_Bilinear;
  if (GDALRasterIOEx(band, GF_Read, 0, 0, width, height, samples.data(), p.width, p.height, GDT_Float32, 0, 0,
                     &extra) != CE_None) {
    return Refusal(s.name + ": GDAL cannot read the coarser grid back: " + Reason());
  }
  for (std::size_t i = 0; i < h.metres.size(); ++i) {
    if (std::isnan(h.metres[i])) h.metres[i] = samples[i];
  }
  return {};
}

// Which of the area's samples without data are joined to its edge through
// others without data, side by side: the nodata around a survey, which is
// left as no data, not a hole in it.
std::vector<std::uint8_t> ReachingTheEdge(const Heights& h, const Placement& p) {
  std::vector<std::uint8_t> edge(h.metres.size(), 0);
  std::vector<std::size_t> next;
  const auto reach = [&](int c, int r) {
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(p.width) +
                           static_cast<std::size_t>(c);
    if (edge[at] == 0 && std::isnan(h.metres[at])) {
      edge[at] = 1;
      next.push_back(at);
    }
  };
  for (int c = 0; c < p.width; ++c) {
    reach(c, 0);
    reach(c, p.height - 1);
  }
  for (int r = 0; r < p.height; ++r) {
    reach(0, r);
    reach(p.width - 1, r);
  }
  while (!next.empty()) {
    const std::size_t at = next.back();
    next.pop_back();
    const int c = static_cast<int>(at % static_cast<std::size_t>(p.width));
    const int r = static_cast<int>(at / static_cast<std::size_t>(p.width));
    if (c > 0) reach(c - 1, r);
    if (c + 1 < p.width) reach(c + 1, r);
    if (r > 0) reach(c, r - 1);
    if (r + 1 < p.height) reach(c, r + 1);
  }
  return edge;
}

// The area's heights, its holes filled at the area's own size: those near
// data by GDAL's interpolation, those farther off from a coarser grid. The
// nodata reaching the area's edge stays NaN unless all is to be filled.
DemOutcome FillHoles(const DemRequest& request, const Source& s, const Working& w, const Placement& p,
                     const ImportProgress& progress, Heights& h) {
  if (DemOutcome o = ReadHeights(s, w, p, h); !o.ok()) return o;
  const std::size_t holes = Span(h);
  h.noData = holes;
  h.filled = 0;
  if (holes == 0) return {};
  if (holes == h.metres.size()) {
    return Refusal(s.name + ": band " + std::to_string(request.band) + " holds no data that reaches the area's " +
                   std::to_string(p.width) + " x " + std::to_string(p.height) + " samples");
  }
  std::vector<std::uint8_t> outside;
  if (!request.fillAll) outside = ReachingTheEdge(h, p);
  const auto left = static_cast<std::size_t>(std::count(outside.begin(), outside.end(), 1));
  if (left == holes) return {};
  SlowStep step{progress, "filling the samples without data", kFillingShare};
  if (DemOutcome o = FillNear(s, w.band, kNearReach, &step); !o.ok()) return o;
  if (DemOutcome o = ReadHeights(s, w, p, h); !o.ok()) return o;
  if (Span(h) > 0) {
    if (DemOutcome o = FillFar(s, w, p, h); !o.ok()) return o;
    if (const std::size_t unfilled = Span(h); unfilled > 0) {
      return Refusal(s.name + ": GDAL left " + std::to_string(unfilled) + " samples of the area without data");
    }
  }
  for (std::size_t i = 0; i < outside.size(); ++i) {
    if (outside[i] != 0) h.metres[i] = kHole;
  }
  Span(h);
  h.filled = holes - left;
  return {};
}

// The area's bytes inside the drawn square, the lowest height around it and
// where it has no data.
Map LayOnMap(const Heights& h, const Placement& p, const HeightMapping& mapping) {
  const auto padding = static_cast<float>(mapping.offset + mapping.scale * h.lowest);
  std::vector<float> heights(static_cast<std::size_t>(kMapSize) * kMapSize, padding);
  Map map;
  // Ground at sea level or below is water; an area all above it has none.
  constexpr float kNoWater = -1, kAtSeaLevel = 0.01f;
  map.style.waterLine = h.lowest <= 0 ? static_cast<float>(mapping.offset) + kAtSeaLevel : kNoWater;
  map.style.inArea.assign(heights.size(), 0);
  for (int r = 0; r < p.height; ++r) {
    for (int c = 0; c < p.width; ++c) {
      const float metres = h.metres[static_cast<std::size_t>(r) * p.width + c];
      if (std::isnan(metres)) continue;  // no data: padding, as the rim
      const std::size_t at = static_cast<std::size_t>(p.row + r) * kMapSize + static_cast<std::size_t>(p.column + c);
      heights[at] = static_cast<float>(mapping.offset + mapping.scale * metres);
      map.style.inArea[at] = 1;
    }
  }
  map.land = LandscapeFromHeights(std::move(heights), kMapSize);
  return map;
}

// The image's first three bands (or its one band as grey, or its palette
// expanded) as bytes.
Dataset ImageAsRgb(GDALDatasetH image) {
  CPLStringList args;
  args.AddString("-of");
  args.AddString("VRT");
  GDALRasterBandH first = GDALGetRasterBand(image, 1);
  if (first == nullptr) return {};
  const int bands = GDALGetRasterCount(image);
  if (bands < 3 && GDALGetRasterColorTable(first) != nullptr) {
    args.AddString("-expand");
    args.AddString("rgb");
  } else {
    for (int b : bands >= 3 ? std::array{1, 2, 3} : std::array{1, 1, 1}) {
      args.AddString("-b");
      args.AddString(std::to_string(b).c_str());
    }
  }
  if (GDALGetRasterDataType(first) != GDT_Byte) {
    args.AddString("-ot");
    args.AddString("Byte");
    args.AddString("-scale");
  }
  return Translate(image, args);
}

// The image's window in memory, thinned by averaging when it holds more
// samples than a full reading, as the heights are.
Dataset ReadImageWindow(GDALDatasetH rgb, const Window& w, const ImportProgress& progress) {
  const double thinned = Thinning(w.xSize, w.ySize);
  const int width = std::max(2, static_cast<int>(std::lround(w.xSize / thinned)));
  const int height = std::max(2, static_cast<int>(std::lround(w.ySize / thinned)));
  SlowStep step{progress, "reading the image", kImageReadingShare};
  return ReadWindow(rgb, w, width, height, "Byte", "average", step);
}

// The image warped onto the 2048-square map by both georeferences, from its
// window under the area; the area's part of it goes into `ground`, the
// padding stays as it is.
DemOutcome WarpImageOnto(const std::string& name, GDALDatasetH rgb, const Working& w, const Placement& p,
                         const ImportProgress& progress, QImage& ground) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  Dataset onto(mem ? GDALCreate(mem, "", kMapSize, kMapSize, 3, GDT_Byte, nullptr) : nullptr);
  std::array<double, 6> gt = MapTransform(w, p);
  if (!onto || GDALSetGeoTransform(onto.get(), gt.data()) != CE_None ||
      GDALSetSpatialRef(onto.get(), GDALGetSpatialRef(w.dataset.get())) != CE_None) {
    return NotWritten(name + ": GDAL cannot make the map's picture to warp it onto: " + Reason());
  }
  const Transformer onMap(GDALCreateGenImgProjTransformer2(rgb, onto.get(), nullptr));
  if (!onMap) return Refusal(name + ": GDAL cannot find where it lies on the area: " + Reason());
  const Extent area{static_cast<double>(p.column), static_cast<double>(p.row), static_cast<double>(p.column + p.width),
                    static_cast<double>(p.row + p.height)};
  const Dataset part = ReadImageWindow(
      rgb, WindowUnder(onMap.get(), area, GDALGetRasterXSize(rgb), GDALGetRasterYSize(rgb)), progress);
  if (!part) return Refusal(name + ": GDAL cannot read it: " + Reason());
  CPLStringList args;
  for (const char* a : {"-r", "bilinear", "-wo", "NUM_THREADS=ALL_CPUS"}) args.AddString(a);
  SlowStep step{progress, "warping the image onto the area", kImageWarpingShare};
  onto = Warp(std::move(onto), part.get(), args, step);
  if (!onto) return Refusal(name + ": GDAL cannot warp it onto the area: " + Reason());
  QImage whole(kMapSize, kMapSize, QImage::Format_RGB888);
  if (whole.isNull()) return NotWritten(name + ": there is no memory for the warped picture");
  if (GDALDatasetRasterIO(onto.get(), GF_Read, 0, 0, kMapSize, kMapSize, whole.bits(), kMapSize, kMapSize, GDT_Byte, 3,
                          nullptr, 3, static_cast<int>(whole.bytesPerLine()), 1) != CE_None) {
    return Refusal(name + ": GDAL cannot read it: " + Reason());
  }
  for (int r = p.row; r < p.row + p.height; ++r) {
    std::copy_n(whole.constScanLine(r) + 3 * p.column, 3 * p.width, ground.scanLine(r) + 3 * p.column);
  }
  return {};
}

// The whole image resampled over the area, for an image or a raster without
// a georeference.
DemOutcome StretchImageOver(const std::string& name, GDALDatasetH rgb, const Placement& p,
                            const ImportProgress& progress, QImage& ground) {
  const Dataset all = ReadImageWindow(rgb, {0, 0, GDALGetRasterXSize(rgb), GDALGetRasterYSize(rgb)}, progress);
  if (!all) return Refusal(name + ": GDAL cannot read it: " + Reason());
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = GRIORA_Bilinear;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  if (GDALDatasetRasterIOEx(all.get(), GF_Read, 0, 0, GDALGetRasterXSize(all.get()), GDALGetRasterYSize(all.get()),
                            pixels.data(), p.width, p.height, GDT_Byte, 3, nullptr, 3, 3 * p.width, 1,
                            &extra) != CE_None) {
    return Refusal(name + ": GDAL cannot read it: " + Reason());
  }
  for (int r = 0; r < p.height; ++r) {
    std::copy_n(pixels.data() + static_cast<std::size_t>(r) * 3 * p.width, 3 * p.width,
                ground.scanLine(p.row + r) + 3 * p.column);
  }
  return {};
}

// The ground picture: coloured from the heights, or the image laid on the area.
DemOutcome PaintGroundPicture(const DemRequest& request, const Source& s, const Working& w, const Placement& p,
                              const Map& map, const ImportProgress& progress, Ground& ground) {
  if (!s.image) {
    ground.picture = PaintGround(map.land, request.seed, map.style);
    ground.how = map.style.trueHeights
                     ? "coloured by height above sea level (heights in " + s.unit.name +
                           (s.unit.assumed ? ", as the raster names no unit for them: --height-unit says otherwise"
                                           : "") +
                           "), the relief shaded in"
                     : "coloured from the heights and slopes, the relief shaded in (the heights' unit is not known: "
                       "--height-unit m colours them by height above sea level)";
    return {};
  }
  const std::string name = request.image.string();
  const Dataset rgb = ImageAsRgb(s.image.get());
  if (!rgb) return Refusal(name + ": GDAL cannot read its colours: " + Reason());
  ground.picture = QImage(kMapSize, kMapSize, QImage::Format_RGB888);
  if (ground.picture.isNull()) return NotWritten(name + ": there is no memory for the ground picture");
  ground.picture.fill(QColor(kPaddingGrey, kPaddingGrey, kPaddingGrey));
  DemOutcome laid;
  if (HasGeoreference(s.image.get()) && HasGeoreference(s.dataset.get())) {
    ground.how = name + ", warped onto the area by both georeferences";
    laid = WarpImageOnto(name, rgb.get(), w, p, progress, ground.picture);
  } else {
    ground.how = name + ", stretched over the whole area (" +
                 (HasGeoreference(s.image.get()) ? "the elevation raster" : "the image") + " has no georeference)";
    laid = StretchImageOver(name, rgb.get(), p, progress, ground.picture);
  }
  if (!laid.ok()) return laid;
  // Where the heights have no data the picture has none either.
  for (int r = p.row; r < p.row + p.height; ++r) {
    uchar* line = ground.picture.scanLine(r);
    for (int c = p.column; c < p.column + p.width; ++c) {
      if (map.style.inArea[static_cast<std::size_t>(r) * kMapSize + static_cast<std::size_t>(c)] == 0) {
        std::fill_n(line + 3 * c, 3, kPaddingGrey);
      }
    }
  }
  return {};
}

// The coordinate system's WKT on one line, its name and its EPSG code
// (0 when it has none, as the projection made for a raster in degrees).
void DescribeCrs(OGRSpatialReferenceH srs, PlacementRecord& r) {
  const char* const wktOptions[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  char* wkt = nullptr;
  if (OSRExportToWktEx(srs, &wkt, wktOptions) == OGRERR_NONE && wkt != nullptr) r.crsWkt = wkt;
  CPLFree(wkt);
  // The projection made for a raster in degrees has no name: its method and
  // datum name it.
  const char* name = OSRGetName(srs);
  const char* method = OSRGetAttrValue(srs, "PROJECTION", 0);
  const char* datum = OSRGetAttrValue(srs, "GEOGCS", 0);
  r.crsName = name != nullptr && *name != '\0' && std::string(name) != "unnamed" ? name
              : method != nullptr ? std::string(method) + " on " + (datum != nullptr ? datum : "its datum")
                                  : "unnamed";
  std::replace(r.crsName.begin(), r.crsName.end(), '_', ' ');
  const Srs identified(OSRClone(srs));
  if (identified && OSRGetAuthorityName(identified.get(), nullptr) == nullptr) OSRAutoIdentifyEPSG(identified.get());
  const char* authority = identified ? OSRGetAuthorityName(identified.get(), nullptr) : nullptr;
  const char* code = identified ? OSRGetAuthorityCode(identified.get(), nullptr) : nullptr;
  if (authority != nullptr && code != nullptr && std::string(authority) == "EPSG") r.epsg = std::atoi(code);
}

// placement.txt: where the map's samples lie in the coordinate system the
// heights were warped in, at the centres of the samples; empty when they
// have none (no georeference, or no coordinate system with it).
std::string PlacementOf(const Working& w, const Placement& p, const HeightMapping& mapping) {
  const OGRSpatialReferenceH srs = GDALGetSpatialRef(w.dataset.get());
  if (srs == nullptr) return {};
  PlacementRecord r;
  DescribeCrs(srs, r);
  if (r.crsWkt.empty()) return {};
  const std::array<double, 6> gt = MapTransform(w, p);
  r.origin = {gt[0] + 0.5 * gt[1] + 0.5 * gt[2], gt[3] + 0.5 * gt[4] + 0.5 * gt[5]};
  r.columnStep = {gt[1], gt[4]};
  r.rowStep = {gt[2], gt[5]};
  r.metresPerStep = p.step;
  r.metresPerByte = 1 / mapping.scale;
  r.seaLevelByte = mapping.offset;
  return PlacementText(r);
}

// heightmap.raw and ba.jpg, and sky.bmp unless the folder has one, written
// as one set with placement.txt (or without it, an earlier one removed);
// what is there is decided once the folder is ours to write.
DemOutcome WriteFolder(const DemRequest& request, const Landscape& land, const QImage& ground,
                       const std::string& placement, const ImportProgress& progress, bool& keptSky) {
  std::string encodeError;
  const std::vector<std::uint8_t> jpeg = EncodeGroundJpeg(ground, encodeError);
  if (!encodeError.empty()) return NotWritten(encodeError);
  const IfPresent there = request.force ? IfPresent::kReplace : IfPresent::kRefuse;
  const WriteOutcome written = WriteFilesTogether(
      request.out,
      {{"heightmap.raw", there, [&] { return land.bytes; }},
       {"ba.jpg", there, [&] { return jpeg; }},
       {"sky.bmp", IfPresent::kKeep, [&] { return EncodeBmp24(PaintSky(request.seed)); }},
       {kPlacementFileName, IfPresent::kReplace,
        placement.empty() ? std::function<std::vector<std::uint8_t>()>{}
                          : [&] { return std::vector<std::uint8_t>(placement.begin(), placement.end()); }}},
      progress.terminal);
  if (written.refused) return Refusal(written.error);
  if (!written.ok()) return NotWritten(written.error);
  keptSky = !written.kept.empty();
  return {};
}

// The share of the area's samples, in per cent.
std::string PerCent(std::size_t samples, const Placement& p) {
  return ShownNumber(100.0 * static_cast<double>(samples) / (static_cast<double>(p.width) * p.height), 1) + " %";
}

void ReportNoData(std::FILE* report, const DemRequest& request, const Heights& h, const Placement& p) {
  if (h.noData == 0) return;
  const std::string share = "  no data: " + PerCent(h.noData, p) + " of the area's samples";
  constexpr const char* kLeft = "left as no data, grey, at the lowest height";
  if (h.filled == h.noData) {
    std::fprintf(report, "%s, %s filled by interpolation\n", share.c_str(),
                 request.fillAll ? "all (--fill-all)" : "all in holes enclosed by data,");
  } else if (h.filled == 0) {
    std::fprintf(report, "%s, all reaching its edge: %s\n", share.c_str(), kLeft);
  } else {
    std::fprintf(report,
                 "%s; %s in holes enclosed by data, filled by interpolation; the other %s reaching its edge: %s\n",
                 share.c_str(), PerCent(h.filled, p).c_str(), PerCent(h.noData - h.filled, p).c_str(), kLeft);
  }
}

// The heights in metres in plain words, then how they are stored as bytes.
void ReportHeights(std::FILE* report, const Heights& h, const Placement& p, const HeightMapping& mapping) {
  const double relief = h.highest - h.lowest, levels = relief * mapping.scale;
  const int decimals = relief >= 100 ? 0 : relief >= 1 ? 1 : 3;
  const std::string shape = relief > 0 ? "the relief, " + GroupedNumber(relief, decimals) + " m from " +
                                             GroupedNumber(h.lowest, decimals) + " m to " +
                                             GroupedNumber(h.highest, decimals) + " m, spans " +
                                             GroupedNumber(levels, levels >= 10 ? 0 : 1) + " levels"
                                       : "the area is flat, at " + GroupedNumber(h.lowest, 1) + " m";
  std::fprintf(report, "  one step is %s m of ground; one byte level is %s m of height; %s (exaggeration %s)\n",
               ShownNumber(p.step, 2).c_str(), ShownNumber(1 / mapping.scale, 3).c_str(), shape.c_str(),
               ShownNumber(mapping.exaggeration, 3).c_str());
  const char* sea = h.lowest > 0                      ? "below the lowest ground"
                    : h.highest < 0                   ? "above the highest ground"
                    : h.lowest == 0 && h.highest == 0 ? "at the ground"
                    : h.lowest == 0                   ? "at the lowest ground"
                    : h.highest == 0                  ? "at the highest ground"
                                                      : "within the relief";
  const char* range = mapping.offset < 0              ? ", below the byte range"
                      : mapping.offset > kHighestByte ? ", above the byte range"
                                                      : "";
  const std::string offset = ShownNumber(mapping.offset, 1);
  std::fprintf(report, "  sea level lies %s (byte %s%s); byte = %s + height / %s m\n", sea, offset.c_str(), range,
               offset.c_str(), ShownNumber(1 / mapping.scale, 3).c_str());
}

void Report(std::FILE* report, const DemRequest& request, const Source& s, const Frame& f, const Reading& r,
            const Working& w, const Heights& h, const Placement& p, const HeightMapping& mapping, const Ground& ground,
            bool keptSky, double seconds) {
  std::fprintf(report, "%s: %d x %d samples, band %d, heights %.1f to %.1f m\n", s.name.c_str(), s.width, s.height,
               request.band, h.lowest, h.highest);
  std::fprintf(report, "  %s\n", f.how.c_str());
  if (!f.turned.empty()) std::fprintf(report, "  %s\n", f.turned.c_str());
  if (r.reduced()) {
    std::fprintf(report, "  read at %d x %d samples, thinned from %d x %d (%s): more than the map shows\n", r.width,
                 r.height, r.window.xSize, r.window.ySize, ReducedReading(request.resampling));
  }
  ReportNoData(report, request, h, p);
  std::fprintf(report,
               "  %s: %d x %d samples at columns %d..%d, rows %d..%d; the rest is padding at the lowest height\n",
               request.crop ? "its central square, cropped" : "fitted whole", p.width, p.height, p.column,
               p.column + p.width - 1, p.row, p.row + p.height - 1);
  std::fprintf(report, "  heights resampled %s%s\n", w.resampling.c_str(),
               !w.chosen                              ? ""
               : w.resampling == kEnlargingResampling ? ": the area has more samples than the raster read"
                                                      : ": the area has no more samples than the raster read");
  ReportHeights(report, h, p, mapping);
  std::fprintf(report, "  ground picture: %s\n", ground.how.c_str());
  std::fprintf(report, "wrote %s: heightmap.raw, ba.jpg%s in %.1f s\n", request.out.string().c_str(),
               keptSky ? " (sky.bmp kept)" : ", sky.bmp", seconds);
}

}  // namespace

bool IsHeightUnit(const std::string& name) { return HeightUnitNamed(name).known; }

bool IsResampling(const std::string& name) {
  return std::any_of(kResamplings.begin(), kResamplings.end(), [&](const char* r) { return name == r; });
}

DemOutcome ImportDem(const DemRequest& request, std::FILE* report, std::FILE* progress) {
  return ImportDem(request, report, ImportProgress{progress, {}});
}

DemOutcome ImportDem(const DemRequest& request, std::FILE* report, const ImportProgress& progress) {
  const Clock::time_point began = Clock::now();
  if (DemOutcome o = RefuseOverwriting(request); !o.ok()) return o;
  const GdalSession gdal;
  Source source;
  if (DemOutcome o = OpenSource(request, source); !o.ok()) return o;
  Frame frame;
  if (DemOutcome o = MakeFrame(source, frame); !o.ok()) return o;
  const Placement placement = Place(frame, request.crop);
  Reading reading;
  if (DemOutcome o = ReadSource(request, source, frame, placement, progress, reading); !o.ok()) return o;
  Working working;
  if (DemOutcome o = WarpOntoArea(request, source, frame, placement, reading, progress, working); !o.ok()) return o;
  Heights heights;
  if (DemOutcome o = FillHoles(request, source, working, placement, progress, heights); !o.ok()) return o;
  const HeightMapping mapping = MapHeights(heights.lowest, heights.highest, placement.step, request.exaggeration);
  if (!mapping.error.empty()) return Refusal(source.name + ": " + mapping.error);
  Map map = LayOnMap(heights, placement, mapping);
  if (source.unit.known) map.style.trueHeights = TrueHeights{mapping.offset, mapping.scale, placement.step};
  Ground ground;
  if (DemOutcome o = PaintGroundPicture(request, source, working, placement, map, progress, ground); !o.ok()) return o;
  if (progress.done) progress.done(kPaintedShare);
  bool keptSky = false;
  const std::string placed = PlacementOf(working, placement, mapping);
  if (DemOutcome o = WriteFolder(request, map.land, ground.picture, placed, progress, keptSky); !o.ok()) return o;
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  if (progress.done) progress.done(1.0);
  if (report != nullptr) {
    Report(report, request, source, frame, reading, working, heights, placement, mapping, ground, keptSky, seconds);
  }
  return {};
}

}  // namespace maketerrain
