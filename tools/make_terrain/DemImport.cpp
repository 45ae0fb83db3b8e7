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

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "GroundPicture.h"
#include "Heights.h"
#include "Landscape.h"
#include "SkyPicture.h"

namespace maketerrain {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The exit statuses of DemOutcome.
constexpr int kBadInput = 2;    // nothing written
constexpr int kNotWritten = 1;  // the output could not be made or written

DemOutcome Refusal(std::string error) { return {kBadInput, std::move(error)}; }
DemOutcome NotWritten(std::string error) { return {kNotWritten, std::move(error)}; }

struct CloseDataset {
  void operator()(void* dataset) const {
    if (dataset) GDALClose(dataset);
  }
};
using Dataset = std::unique_ptr<void, CloseDataset>;

struct DestroySrs {
  void operator()(OGRSpatialReferenceH srs) const { OSRDestroySpatialReference(srs); }
};
using Srs = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, DestroySrs>;

struct FreeOptions {
  void operator()(GDALTranslateOptions* o) const { GDALTranslateOptionsFree(o); }
  void operator()(GDALWarpAppOptions* o) const { GDALWarpAppOptionsFree(o); }
};

// Where GDAL's own words go instead of standard error: into the messages
// that name the file.
struct QuietGdal {
  QuietGdal() {
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
};

std::string Reason() {
  const char* message = CPLGetLastErrorMsg();
  return message && *message ? message : "no reason given";
}

struct Resampling {
  const char* name;
  GDALRIOResampleAlg alg;
};
constexpr std::array<Resampling, 8> kResamplings{{{"nearest", GRIORA_NearestNeighbour},
                                                  {"bilinear", GRIORA_Bilinear},
                                                  {"cubic", GRIORA_Cubic},
                                                  {"cubicspline", GRIORA_CubicSpline},
                                                  {"lanczos", GRIORA_Lanczos},
                                                  {"average", GRIORA_Average},
                                                  {"mode", GRIORA_Mode},
                                                  {"gauss", GRIORA_Gauss}}};

GDALRIOResampleAlg ResampleAlg(const std::string& name) {
  for (const Resampling& r : kResamplings) {
    if (name == r.name) return r.alg;
  }
  return GRIORA_Bilinear;
}

// GDAL's terminal progress, shown only once a step has taken a second.
struct SlowStep {
  std::FILE* to;
  const char* label;
  Clock::time_point start = Clock::now();
  bool shown = false;

  void Finish() {
    if (shown) GDALTermProgress(1.0, nullptr, nullptr);
  }
};

int CPL_STDCALL ShowWhenSlow(double done, const char*, void* data) {
  auto& step = *static_cast<SlowStep*>(data);
  if (!step.shown) {
    if (Clock::now() - step.start < std::chrono::seconds(1)) return TRUE;
    std::fprintf(step.to, "%s: ", step.label);
    std::fflush(step.to);
    step.shown = true;
  }
  return GDALTermProgress(std::min(done, 1.0), nullptr, nullptr);
}

// gdal_translate with `args` into a new dataset; empty when it fails.
Dataset Translate(GDALDatasetH source, const CPLStringList& args) {
  std::unique_ptr<GDALTranslateOptions, FreeOptions> options(
      GDALTranslateOptionsNew(const_cast<char**>(args.List()), nullptr));
  if (!options) return {};
  return Dataset(GDALTranslate("", source, options.get(), nullptr));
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
  step.Finish();
  if (warped == nullptr) return {};
  if (into) into.release();  // GDAL hands back `into` itself
  return Dataset(warped);
}

bool HasGeoreference(GDALDatasetH dataset) {
  std::array<double, 6> gt{};
  return GDALGetGeoTransform(dataset, gt.data()) == CE_None && GDALGetSpatialRef(dataset) != nullptr;
}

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
  Dataset image;
};

// The heights' grid as it is resampled: its georeference, its size and the
// ground distance of one of its pixels.
struct Working {
  Dataset dataset;
  GDALRasterBandH band = nullptr;
  std::array<double, 6> gt{0, 1, 0, 0, 0, 1};
  double metresPerUnit = 1;
  int width = 0, height = 0;
  std::string how;  // what was done to get it, for the report
  bool warped = false;
};

// Where the area lies in the 2048-square map, padding elsewhere.
struct Placement {
  int column = 0, row = 0, width = 0, height = 0;  // where the area lies in the map
  int xOff = 0, yOff = 0, xSize = 0, ySize = 0;    // the window of the working grid it shows
  double step = 0;                                 // metres of ground per sample step
};

// The area's heights in metres, row after row, at the placement's size.
struct Heights {
  std::vector<float> metres;
  double lowest = 0, highest = 0;
  std::size_t missing = 0;  // samples of the raster without data, filled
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

Placement Place(const Working& w, bool crop) {
  Placement p;
  const double across = w.width * std::abs(w.gt[1]) * w.metresPerUnit;
  const double down = w.height * std::abs(w.gt[5]) * w.metresPerUnit;
  const double side = crop ? std::min(across, down) : std::max(across, down);
  p.step = side / kDrawnSide;
  p.xSize = crop ? std::clamp(static_cast<int>(std::lround(side / across * w.width)), 1, w.width) : w.width;
  p.ySize = crop ? std::clamp(static_cast<int>(std::lround(side / down * w.height)), 1, w.height) : w.height;
  p.xOff = (w.width - p.xSize) / 2;
  p.yOff = (w.height - p.ySize) / 2;
  p.width = std::clamp(static_cast<int>(std::lround(across * p.xSize / w.width / p.step)), 2, kDrawnSide);
  p.height = std::clamp(static_cast<int>(std::lround(down * p.ySize / w.height / p.step)), 2, kDrawnSide);
  p.column = kDrawnFirst + (kDrawnSide - p.width) / 2;
  p.row = kDrawnFirst + (kDrawnSide - p.height) / 2;
  return p;
}

// The map's georeference in the working grid's coordinates: pixel (c, r) of
// the 2048-square picture.
std::array<double, 6> MapTransform(const Working& w, const Placement& p) {
  const double sx = w.gt[1] * p.xSize / p.width, sy = w.gt[5] * p.ySize / p.height;
  const double x0 = w.gt[0] + p.xOff * w.gt[1], y0 = w.gt[3] + p.yOff * w.gt[5];
  return {x0 - p.column * sx, sx, 0, y0 - p.row * sy, 0, sy};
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

// The raster and its band, refused when it has no such band or is not an area.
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
  s.noData = GDALGetRasterNoDataValue(s.band, &s.hasNoData);
  s.valueScale = GDALGetRasterScale(s.band, nullptr);
  s.valueOffset = GDALGetRasterOffset(s.band, nullptr);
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

// The band warped from degrees into the metric projection centred on the
// raster's centre, where a step is the same ground distance both ways.
DemOutcome WarpToMetric(const DemRequest& request, const Source& s, GDALDatasetH band, const std::array<double, 6>& gt,
                        std::FILE* progress, Working& w) {
  const double lon = gt[0] + gt[1] * s.width / 2 + gt[2] * s.height / 2;
  const double lat = gt[3] + gt[4] * s.width / 2 + gt[5] * s.height / 2;
  const std::string wkt = MetricProjection(GDALGetSpatialRef(s.dataset.get()), lat, lon);
  if (wkt.empty()) return Refusal(s.name + ": GDAL cannot make a metric projection centred on it: " + Reason());
  CPLStringList args;
  for (const char* a : {"-of", "MEM", "-ot", "Float32", "-t_srs"}) args.AddString(a);
  args.AddString(wkt.c_str());
  args.AddString("-r");
  args.AddString(request.resampling.c_str());
  // Beyond the tile's curved edges is no data too, filled like its holes.
  args.AddString("-dstnodata");
  args.AddString(s.hasNoData ? CPLSPrintf("%.17g", s.noData) : "-3.0e38");
  for (const char* a : {"-wo", "NUM_THREADS=ALL_CPUS", "-multi"}) args.AddString(a);
  SlowStep step{progress, "warping to a metric projection"};
  w.dataset = Warp(Dataset(), band, args, step);
  if (!w.dataset) return Refusal(s.name + ": GDAL cannot warp it: " + Reason());
  char text[160];
  std::snprintf(text, sizeof text,
                "warped from degrees to an azimuthal equidistant projection centred on %.4f %s, %.4f %s", std::abs(lat),
                lat < 0 ? "S" : "N", std::abs(lon), lon < 0 ? "W" : "E");
  w.how = text;
  w.warped = true;
  return {};
}

// The band copied as it is; a projected raster's units say how long a step is.
DemOutcome TakeAsItIs(const Source& s, GDALDatasetH band, bool hasTransform, Working& w) {
  CPLStringList args;
  for (const char* a : {"-of", "MEM"}) args.AddString(a);
  w.dataset = Translate(band, args);
  if (!w.dataset) return Refusal(s.name + ": GDAL cannot read it: " + Reason());
  const OGRSpatialReferenceH srs = GDALGetSpatialRef(s.dataset.get());
  if (srs != nullptr && OSRIsProjected(srs)) w.metresPerUnit = OSRGetLinearUnits(srs, nullptr);
  w.how = !hasTransform    ? "no georeference: one sample of the raster is taken as one metre of ground"
          : srs == nullptr ? "no coordinate system: its units are taken as metres"
                           : "in its own projection";
  return {};
}

// Band N alone, as floats, in a metric grid.
DemOutcome MakeWorkingGrid(const DemRequest& request, const Source& s, std::FILE* progress, Working& w) {
  CPLStringList args;
  for (const char* a : {"-of", "VRT", "-ot", "Float32", "-b"}) args.AddString(a);
  args.AddString(std::to_string(request.band).c_str());
  const Dataset one = Translate(s.dataset.get(), args);
  if (!one) return Refusal(s.name + ": GDAL cannot read band " + std::to_string(request.band) + ": " + Reason());
  const OGRSpatialReferenceH srs = GDALGetSpatialRef(s.dataset.get());
  std::array<double, 6> gt{};
  const bool hasTransform = GDALGetGeoTransform(s.dataset.get(), gt.data()) == CE_None;
  const DemOutcome made = srs != nullptr && hasTransform && OSRIsGeographic(srs)
                              ? WarpToMetric(request, s, one.get(), gt, progress, w)
                              : TakeAsItIs(s, one.get(), hasTransform, w);
  if (!made.ok()) return made;
  if (GDALGetGeoTransform(w.dataset.get(), w.gt.data()) != CE_None) w.gt = {0, 1, 0, 0, 0, 1};
  w.width = GDALGetRasterXSize(w.dataset.get());
  w.height = GDALGetRasterYSize(w.dataset.get());
  w.band = GDALGetRasterBand(w.dataset.get(), 1);
  if (w.band == nullptr) return Refusal(s.name + ": GDAL cannot read it: " + Reason());
  return {};
}

// The samples without data, counted in the raster itself; a band that is
// all holes is refused.
DemOutcome CountMissing(const DemRequest& request, const Source& s, std::size_t& missing) {
  missing = 0;
  if (!s.hasNoData) return {};
  std::vector<double> row(static_cast<std::size_t>(s.width));
  for (int r = 0; r < s.height; ++r) {
    if (GDALRasterIO(s.band, GF_Read, 0, r, s.width, 1, row.data(), s.width, 1, GDT_Float64, 0, 0) != CE_None) {
      return Refusal(s.name + ": GDAL cannot read it: " + Reason());
    }
    missing += static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [&](double v) { return v == s.noData || std::isnan(v); }));
  }
  if (missing == static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height)) {
    return Refusal(s.name + ": band " + std::to_string(request.band) +
                   " holds no data: every sample is the nodata value " + CPLSPrintf("%g", s.noData));
  }
  return {};
}

// The holes filled by GDAL's interpolation in the working grid, together with
// what a warp left empty at the edges.
DemOutcome FillHoles(const Source& s, std::size_t missing, std::FILE* progress, Working& w) {
  int hasNoData = FALSE;
  GDALGetRasterNoDataValue(w.band, &hasNoData);
  if (!hasNoData || (missing == 0 && !w.warped)) return {};
  SlowStep step{progress, "filling the samples without data"};
  const double reach = std::max(w.width, w.height);
  const CPLErr filled = GDALFillNodata(w.band, nullptr, reach, 0, 0, nullptr, ShowWhenSlow, &step);
  step.Finish();
  if (filled != CE_None) return Refusal(s.name + ": GDAL cannot fill its holes: " + Reason());
  return {};
}

// The working grid's window resampled into the drawn square, in metres.
DemOutcome Resample(const DemRequest& request, const Source& s, const Working& w, const Placement& p,
                    std::FILE* progress, Heights& h) {
  h.metres.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0.0f);
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = ResampleAlg(request.resampling);
  SlowStep step{progress, "resampling"};
  extra.pfnProgress = ShowWhenSlow;
  extra.pProgressData = &step;
  const CPLErr read = GDALRasterIOEx(w.band, GF_Read, p.xOff, p.yOff, p.xSize, p.ySize, h.metres.data(), p.width,
                                     p.height, GDT_Float32, 0, 0, &extra);
  step.Finish();
  if (read != CE_None) return Refusal(s.name + ": GDAL cannot resample it: " + Reason());
  h.lowest = std::numeric_limits<double>::infinity();
  h.highest = -h.lowest;
  for (float& v : h.metres) {
    const double metres = v * s.valueScale + s.valueOffset;
    v = static_cast<float>(metres);
    h.lowest = std::min(h.lowest, metres);
    h.highest = std::max(h.highest, metres);
  }
  return {};
}

// The area's bytes inside the drawn square, the lowest height around it.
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
      const std::size_t at = static_cast<std::size_t>(p.row + r) * kMapSize + static_cast<std::size_t>(p.column + c);
      heights[at] = static_cast<float>(mapping.offset +
                                       mapping.scale * h.metres[static_cast<std::size_t>(r) * p.width + c]);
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

// The image warped onto the 2048-square map by both georeferences; the
// area's part of it goes into `ground`, the padding stays as it is.
DemOutcome WarpImageOnto(const std::string& name, GDALDatasetH rgb, const Working& w, const Placement& p,
                         std::FILE* progress, QImage& ground) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  Dataset onto(mem ? GDALCreate(mem, "", kMapSize, kMapSize, 3, GDT_Byte, nullptr) : nullptr);
  std::array<double, 6> gt = MapTransform(w, p);
  if (!onto || GDALSetGeoTransform(onto.get(), gt.data()) != CE_None ||
      GDALSetSpatialRef(onto.get(), GDALGetSpatialRef(w.dataset.get())) != CE_None) {
    return NotWritten(name + ": GDAL cannot make the map's picture to warp it onto: " + Reason());
  }
  CPLStringList args;
  for (const char* a : {"-r", "bilinear", "-wo", "NUM_THREADS=ALL_CPUS"}) args.AddString(a);
  SlowStep step{progress, "warping the image onto the area"};
  onto = Warp(std::move(onto), rgb, args, step);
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
DemOutcome StretchImageOver(const std::string& name, GDALDatasetH rgb, const Placement& p, QImage& ground) {
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = GRIORA_Bilinear;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  if (GDALDatasetRasterIOEx(rgb, GF_Read, 0, 0, GDALGetRasterXSize(rgb), GDALGetRasterYSize(rgb), pixels.data(),
                            p.width, p.height, GDT_Byte, 3, nullptr, 3, 3 * p.width, 1, &extra) != CE_None) {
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
                              const Map& map, std::FILE* progress, Ground& ground) {
  if (!s.image) {
    ground.picture = PaintGround(map.land, request.seed, map.style);
    ground.how = "coloured from the heights and slopes, the relief shaded in";
    return {};
  }
  const std::string name = request.image.string();
  const Dataset rgb = ImageAsRgb(s.image.get());
  if (!rgb) return Refusal(name + ": GDAL cannot read its colours: " + Reason());
  ground.picture = QImage(kMapSize, kMapSize, QImage::Format_RGB888);
  if (ground.picture.isNull()) return NotWritten(name + ": there is no memory for the ground picture");
  ground.picture.fill(QColor(kPaddingGrey, kPaddingGrey, kPaddingGrey));
  if (HasGeoreference(s.image.get()) && HasGeoreference(s.dataset.get())) {
    ground.how = name + ", warped onto the area by both georeferences";
    return WarpImageOnto(name, rgb.get(), w, p, progress, ground.picture);
  }
  ground.how = name + ", stretched over the whole area (" +
               (HasGeoreference(s.image.get()) ? "the elevation raster" : "the image") + " has no georeference)";
  return StretchImageOver(name, rgb.get(), p, ground.picture);
}

// heightmap.raw and ba.jpg, and sky.bmp unless the folder has one, written
// as one set; what is there is decided once the folder is ours to write.
DemOutcome WriteFolder(const DemRequest& request, const Landscape& land, const QImage& ground, std::FILE* progress,
                       bool& keptSky) {
  std::string encodeError;
  const std::vector<std::uint8_t> jpeg = EncodeGroundJpeg(ground, encodeError);
  if (!encodeError.empty()) return NotWritten(encodeError);
  const IfPresent there = request.force ? IfPresent::kReplace : IfPresent::kRefuse;
  const WriteOutcome written = WriteFilesTogether(
      request.out,
      {{"heightmap.raw", there, [&] { return land.bytes; }},
       {"ba.jpg", there, [&] { return jpeg; }},
       {"sky.bmp", IfPresent::kKeep, [&] { return EncodeBmp24(PaintSky(request.seed)); }}},
      progress);
  if (written.refused) return Refusal(written.error);
  if (!written.ok()) return NotWritten(written.error);
  keptSky = !written.kept.empty();
  return {};
}

void Report(std::FILE* report, const DemRequest& request, const Source& s, const Working& w, const Heights& h,
            const Placement& p, const HeightMapping& mapping, const Ground& ground, bool keptSky, double seconds) {
  std::fprintf(report, "%s: %d x %d samples, band %d, heights %.1f to %.1f m\n", s.name.c_str(), s.width, s.height,
               request.band, h.lowest, h.highest);
  std::fprintf(report, "  %s\n", w.how.c_str());
  if (h.missing > 0) std::fprintf(report, "  filled %zu samples without data by interpolation\n", h.missing);
  std::fprintf(report,
               "  %s: %d x %d samples at columns %d..%d, rows %d..%d; the rest is padding at the lowest height\n",
               request.crop ? "its central square, cropped" : "fitted whole", p.width, p.height, p.column,
               p.column + p.width - 1, p.row, p.row + p.height - 1);
  std::fprintf(report, "  one step is %s m of ground, one byte level %s m of height: exaggeration %s\n",
               ShownNumber(p.step, 2).c_str(), ShownNumber(1 / mapping.scale, 3).c_str(),
               ShownNumber(mapping.exaggeration, 3).c_str());
  std::fprintf(report, "  sea level is byte %s%s\n", ShownNumber(mapping.offset, 1).c_str(),
               mapping.offset < 0              ? " (below the range: all ground is above it)"
               : mapping.offset > kHighestByte ? " (above the range: all ground is below it)"
                                               : "");
  std::fprintf(report, "  ground picture: %s\n", ground.how.c_str());
  std::fprintf(report, "wrote %s: heightmap.raw, ba.jpg%s in %.1f s\n", request.out.string().c_str(),
               keptSky ? " (sky.bmp kept)" : ", sky.bmp", seconds);
}

}  // namespace

bool IsResampling(const std::string& name) {
  return std::any_of(kResamplings.begin(), kResamplings.end(), [&](const Resampling& r) { return name == r.name; });
}

DemOutcome ImportDem(const DemRequest& request, std::FILE* report, std::FILE* progress) {
  const Clock::time_point began = Clock::now();
  if (DemOutcome o = RefuseOverwriting(request); !o.ok()) return o;
  const QuietGdal quiet;
  Source source;
  if (DemOutcome o = OpenSource(request, source); !o.ok()) return o;
  Working working;
  if (DemOutcome o = MakeWorkingGrid(request, source, progress, working); !o.ok()) return o;
  Heights heights;
  if (DemOutcome o = CountMissing(request, source, heights.missing); !o.ok()) return o;
  if (DemOutcome o = FillHoles(source, heights.missing, progress, working); !o.ok()) return o;
  const Placement placement = Place(working, request.crop);
  if (DemOutcome o = Resample(request, source, working, placement, progress, heights); !o.ok()) return o;
  const HeightMapping mapping = MapHeights(heights.lowest, heights.highest, placement.step, request.exaggeration);
  if (!mapping.error.empty()) return Refusal(source.name + ": " + mapping.error);
  const Map map = LayOnMap(heights, placement, mapping);
  Ground ground;
  if (DemOutcome o = PaintGroundPicture(request, source, working, placement, map, progress, ground); !o.ok()) return o;
  bool keptSky = false;
  if (DemOutcome o = WriteFolder(request, map.land, ground.picture, progress, keptSky); !o.ok()) return o;
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  Report(report, request, source, working, heights, placement, mapping, ground, keptSky, seconds);
  return {};
}

}  // namespace maketerrain
