// DemImport.cpp - the elevation raster's way into heightmap.raw and ba.jpg.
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
#include <vector>

#include "GroundPicture.h"
#include "Heights.h"
#include "Landscape.h"
#include "SkyPicture.h"

namespace maketerrain {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct CloseDataset {
  void operator()(void* dataset) const {
    if (dataset) GDALClose(dataset);
  }
};
using Dataset = std::unique_ptr<void, CloseDataset>;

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

Dataset Translate(GDALDatasetH source, const CPLStringList& args) {
  std::unique_ptr<GDALTranslateOptions, FreeOptions> options(
      GDALTranslateOptionsNew(const_cast<char**>(args.List()), nullptr));
  return Dataset(GDALTranslate("", source, options.get(), nullptr));
}

Dataset Warp(GDALDatasetH into, GDALDatasetH source, const CPLStringList& args, SlowStep& step) {
  std::unique_ptr<GDALWarpAppOptions, FreeOptions> options(
      GDALWarpAppOptionsNew(const_cast<char**>(args.List()), nullptr));
  GDALWarpAppOptionsSetProgress(options.get(), ShowWhenSlow, &step);
  Dataset warped(GDALWarp("", into, 1, &source, options.get(), nullptr));
  step.Finish();
  return warped;
}

bool HasGeoreference(GDALDatasetH dataset) {
  std::array<double, 6> gt{};
  return GDALGetGeoTransform(dataset, gt.data()) == CE_None && GDALGetSpatialRef(dataset) != nullptr;
}

// The heights' grid as it is resampled: its georeference, its size and the
// ground distance of one of its pixels.
struct Working {
  Dataset dataset;
  std::array<double, 6> gt{0, 1, 0, 0, 0, 1};
  bool hasTransform = false;
  double metresPerUnit = 1;
  int width = 0, height = 0;
  std::string how;  // what was done to get it, for the report
  bool warped = false;
};

// A 2048-square grid of floats, padding where nothing was imported.
struct Placement {
  int column = 0, row = 0, width = 0, height = 0;  // where the area lies in the map
  int xOff = 0, yOff = 0, xSize = 0, ySize = 0;    // the window of the working grid it shows
  double step = 0;                                 // metres of ground per sample step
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

struct Failure {
  int status;
  std::string error;
};

std::string Describe(const fs::path& file) { return file.string(); }

// The image's first three bands (or its one band as grey, or its palette
// expanded) as bytes.
Dataset ImageAsRgb(GDALDatasetH image) {
  CPLStringList args;
  args.AddString("-of");
  args.AddString("VRT");
  GDALRasterBandH first = GDALGetRasterBand(image, 1);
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

QImage Padded() {
  QImage picture(kMapSize, kMapSize, QImage::Format_RGB888);
  picture.fill(QColor(kPaddingGrey, kPaddingGrey, kPaddingGrey));
  return picture;
}

}  // namespace

bool IsResampling(const std::string& name) {
  return std::any_of(kResamplings.begin(), kResamplings.end(), [&](const Resampling& r) { return name == r.name; });
}

DemOutcome ImportDem(const DemRequest& request, std::FILE* report, std::FILE* progress) {
  const Clock::time_point began = Clock::now();
  const auto fail = [](int status, std::string error) { return DemOutcome{status, std::move(error)}; };
  const std::string dem = Describe(request.dem);

  if (!request.force) {
    for (const char* name : {"heightmap.raw", "ba.jpg"}) {
      std::error_code ignored;
      if (fs::exists(request.out / name, ignored)) {
        return fail(2, (request.out / name).string() + " already exists; --force replaces it");
      }
    }
  }

  const QuietGdal quiet;
  Dataset source(
      GDALOpenEx(dem.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr));
  if (!source) return fail(2, dem + ": GDAL cannot open it: " + Reason());
  const int bands = GDALGetRasterCount(source.get());
  if (request.band < 1 || request.band > bands) {
    return fail(2, dem + ": has no band " + std::to_string(request.band) + " (it has " + std::to_string(bands) + ")");
  }
  const int sourceWidth = GDALGetRasterXSize(source.get()), sourceHeight = GDALGetRasterYSize(source.get());
  if (sourceWidth < 2 || sourceHeight < 2) {
    return fail(2, dem + ": is " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                       " samples; an area needs at least 2 x 2");
  }
  GDALRasterBandH sourceBand = GDALGetRasterBand(source.get(), request.band);
  int hasNoData = FALSE;
  const double noData = GDALGetRasterNoDataValue(sourceBand, &hasNoData);
  const double valueScale = GDALGetRasterScale(sourceBand, nullptr);
  const double valueOffset = GDALGetRasterOffset(sourceBand, nullptr);

  Dataset image;
  if (!request.image.empty()) {
    CPLErrorReset();
    image.reset(GDALOpenEx(request.image.string().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                           nullptr, nullptr, nullptr));
    if (!image) return fail(2, request.image.string() + ": GDAL cannot open it: " + Reason());
  }

  // Band N alone, as floats, in a metric grid: geographic coordinates are
  // warped to an azimuthal equidistant projection centred on the area, where
  // a step is the same ground distance both ways.
  Working w;
  {
    CPLStringList args;
    for (const char* a : {"-of", "VRT", "-ot", "Float32", "-b"}) args.AddString(a);
    args.AddString(std::to_string(request.band).c_str());
    Dataset one = Translate(source.get(), args);
    if (!one) return fail(2, dem + ": GDAL cannot read band " + std::to_string(request.band) + ": " + Reason());
    const OGRSpatialReferenceH srs = GDALGetSpatialRef(source.get());
    std::array<double, 6> gt{};
    const bool hasTransform = GDALGetGeoTransform(source.get(), gt.data()) == CE_None;
    if (srs != nullptr && hasTransform && OSRIsGeographic(srs)) {
      const double lon = gt[0] + gt[1] * sourceWidth / 2 + gt[2] * sourceHeight / 2;
      const double lat = gt[3] + gt[4] * sourceWidth / 2 + gt[5] * sourceHeight / 2;
      OGRSpatialReferenceH metric = OSRNewSpatialReference(nullptr);
      OSRCopyGeogCSFrom(metric, srs);
      OSRSetAE(metric, lat, lon, 0, 0);
      char* wkt = nullptr;
      OSRExportToWkt(metric, &wkt);
      CPLStringList warpArgs;
      for (const char* a : {"-of", "MEM", "-ot", "Float32", "-t_srs"}) warpArgs.AddString(a);
      warpArgs.AddString(wkt);
      warpArgs.AddString("-r");
      warpArgs.AddString(request.resampling.c_str());
      // Beyond the tile's curved edges is no data too, filled like its holes.
      warpArgs.AddString("-dstnodata");
      warpArgs.AddString(hasNoData ? CPLSPrintf("%.17g", noData) : "-3.0e38");
      for (const char* a : {"-wo", "NUM_THREADS=ALL_CPUS", "-multi"}) warpArgs.AddString(a);
      CPLFree(wkt);
      OSRDestroySpatialReference(metric);
      SlowStep step{progress, "warping to a metric projection"};
      w.dataset = Warp(nullptr, one.get(), warpArgs, step);
      if (!w.dataset) return fail(2, dem + ": GDAL cannot warp it: " + Reason());
      char text[160];
      std::snprintf(text, sizeof text,
                    "warped from degrees to an azimuthal equidistant projection centred on %.4f %s, %.4f %s",
                    std::abs(lat), lat < 0 ? "S" : "N", std::abs(lon), lon < 0 ? "W" : "E");
      w.how = text;
      w.warped = true;
    } else {
      CPLStringList memArgs;
      for (const char* a : {"-of", "MEM"}) memArgs.AddString(a);
      w.dataset = Translate(one.get(), memArgs);
      if (!w.dataset) return fail(2, dem + ": GDAL cannot read it: " + Reason());
      if (srs != nullptr && OSRIsProjected(srs)) w.metresPerUnit = OSRGetLinearUnits(srs, nullptr);
      w.how = !hasTransform    ? "no georeference: one sample of the raster is taken as one metre of ground"
              : srs == nullptr ? "no coordinate system: its units are taken as metres"
                               : "in its own projection";
    }
    w.hasTransform = GDALGetGeoTransform(w.dataset.get(), w.gt.data()) == CE_None;
    if (!w.hasTransform) w.gt = {0, 1, 0, 0, 0, 1};
    w.width = GDALGetRasterXSize(w.dataset.get());
    w.height = GDALGetRasterYSize(w.dataset.get());
  }
  GDALRasterBandH band = GDALGetRasterBand(w.dataset.get(), 1);

  // Holes: counted in the raster itself, then filled by GDAL's interpolation
  // in the working grid, together with what a warp left empty at the edges.
  std::size_t missing = 0;
  if (hasNoData) {
    std::vector<double> row(static_cast<std::size_t>(sourceWidth));
    for (int r = 0; r < sourceHeight; ++r) {
      if (GDALRasterIO(sourceBand, GF_Read, 0, r, sourceWidth, 1, row.data(), sourceWidth, 1, GDT_Float64, 0, 0) !=
          CE_None) {
        return fail(2, dem + ": GDAL cannot read it: " + Reason());
      }
      missing += static_cast<std::size_t>(
          std::count_if(row.begin(), row.end(), [&](double v) { return v == noData || std::isnan(v); }));
    }
    if (missing == static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight)) {
      return fail(2, dem + ": band " + std::to_string(request.band) +
                         " holds no data: every sample is the nodata value " + CPLSPrintf("%g", noData));
    }
  }
  int hasWorkingNoData = FALSE;
  GDALGetRasterNoDataValue(band, &hasWorkingNoData);
  if (hasWorkingNoData && (missing > 0 || w.warped)) {
    SlowStep step{progress, "filling the samples without data"};
    const double reach = std::max(w.width, w.height);
    if (GDALFillNodata(band, nullptr, reach, 0, 0, nullptr, ShowWhenSlow, &step) != CE_None) {
      return fail(2, dem + ": GDAL cannot fill its holes: " + Reason());
    }
    step.Finish();
  }

  // Resampled into the drawn square.
  const Placement p = Place(w, request.crop);
  std::vector<float> area(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = ResampleAlg(request.resampling);
    SlowStep step{progress, "resampling"};
    extra.pfnProgress = ShowWhenSlow;
    extra.pProgressData = &step;
    if (GDALRasterIOEx(band, GF_Read, p.xOff, p.yOff, p.xSize, p.ySize, area.data(), p.width, p.height, GDT_Float32, 0,
                       0, &extra) != CE_None) {
      return fail(2, dem + ": GDAL cannot resample it: " + Reason());
    }
    step.Finish();
  }
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (float& v : area) {
    const double metres = v * valueScale + valueOffset;
    v = static_cast<float>(metres);
    lowest = std::min(lowest, metres);
    highest = std::max(highest, metres);
  }
  const HeightMapping mapping = MapHeights(lowest, highest, p.step, request.exaggeration);
  if (!mapping.error.empty()) return fail(2, dem + ": " + mapping.error);

  // The map: the area's bytes inside the drawn square, the lowest height around it.
  const auto padding = static_cast<float>(mapping.offset + mapping.scale * lowest);
  std::vector<float> heights(static_cast<std::size_t>(kMapSize) * kMapSize, padding);
  GroundStyle style;
  // Ground at sea level or below is water; an area all above it has none.
  constexpr float kNoWater = -1, kAtSeaLevel = 0.01f;
  style.waterLine = lowest <= 0 ? static_cast<float>(mapping.offset) + kAtSeaLevel : kNoWater;
  style.inArea.assign(heights.size(), 0);
  for (int r = 0; r < p.height; ++r) {
    for (int c = 0; c < p.width; ++c) {
      const std::size_t at = static_cast<std::size_t>(p.row + r) * kMapSize + static_cast<std::size_t>(p.column + c);
      heights[at] = static_cast<float>(mapping.offset +
                                       mapping.scale * area[static_cast<std::size_t>(r) * p.width + c]);
      style.inArea[at] = 1;
    }
  }
  const Landscape land = LandscapeFromHeights(std::move(heights), kMapSize);

  // The ground picture: coloured from the heights, or the image laid on the area.
  QImage ground;
  std::string groundHow = "coloured from the heights and slopes, the relief shaded in";
  if (!image) {
    ground = PaintGround(land, request.seed, style);
  } else {
    const std::string name = request.image.string();
    Dataset rgb = ImageAsRgb(image.get());
    if (!rgb) return fail(2, name + ": GDAL cannot read its colours: " + Reason());
    ground = Padded();
    const bool warp = HasGeoreference(image.get()) && HasGeoreference(source.get());
    if (warp) {
      Dataset onto(GDALCreate(GDALGetDriverByName("MEM"), "", kMapSize, kMapSize, 3, GDT_Byte, nullptr));
      std::array<double, 6> gt = MapTransform(w, p);
      GDALSetGeoTransform(onto.get(), gt.data());
      GDALSetSpatialRef(onto.get(), GDALGetSpatialRef(w.dataset.get()));
      CPLStringList args;
      for (const char* a : {"-r", "bilinear", "-wo", "NUM_THREADS=ALL_CPUS"}) args.AddString(a);
      SlowStep step{progress, "warping the image onto the area"};
      std::unique_ptr<GDALWarpAppOptions, FreeOptions> options(
          GDALWarpAppOptionsNew(const_cast<char**>(args.List()), nullptr));
      GDALWarpAppOptionsSetProgress(options.get(), ShowWhenSlow, &step);
      GDALDatasetH from = rgb.get();
      int usageError = FALSE;
      if (GDALWarp(nullptr, onto.get(), 1, &from, options.get(), &usageError) == nullptr) {
        return fail(2, name + ": GDAL cannot warp it onto the area: " + Reason());
      }
      step.Finish();
      QImage whole(kMapSize, kMapSize, QImage::Format_RGB888);
      if (GDALDatasetRasterIO(onto.get(), GF_Read, 0, 0, kMapSize, kMapSize, whole.bits(), kMapSize, kMapSize, GDT_Byte,
                              3, nullptr, 3, static_cast<int>(whole.bytesPerLine()), 1) != CE_None) {
        return fail(2, name + ": GDAL cannot read it: " + Reason());
      }
      for (int r = p.row; r < p.row + p.height; ++r) {
        std::copy_n(whole.constScanLine(r) + 3 * p.column, 3 * p.width, ground.scanLine(r) + 3 * p.column);
      }
      groundHow = name + ", warped onto the area by both georeferences";
    } else {
      GDALRasterIOExtraArg extra;
      INIT_RASTERIO_EXTRA_ARG(extra);
      extra.eResampleAlg = GRIORA_Bilinear;
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
      if (GDALDatasetRasterIOEx(rgb.get(), GF_Read, 0, 0, GDALGetRasterXSize(rgb.get()), GDALGetRasterYSize(rgb.get()),
                                pixels.data(), p.width, p.height, GDT_Byte, 3, nullptr, 3, 3 * p.width, 1,
                                &extra) != CE_None) {
        return fail(2, name + ": GDAL cannot read it: " + Reason());
      }
      for (int r = 0; r < p.height; ++r) {
        std::copy_n(pixels.data() + static_cast<std::size_t>(r) * 3 * p.width, 3 * p.width,
                    ground.scanLine(p.row + r) + 3 * p.column);
      }
      groundHow = name + ", stretched over the whole area (" +
                  (HasGeoreference(image.get()) ? "the elevation raster" : "the image") + " has no georeference)";
    }
  }

  std::string encodeError;
  std::vector<NamedFile> files{{"heightmap.raw", land.bytes}, {"ba.jpg", EncodeGroundJpeg(ground, encodeError)}};
  if (!encodeError.empty()) return fail(1, encodeError);
  std::error_code ignored;
  const bool keepSky = fs::is_regular_file(request.out / "sky.bmp", ignored);
  if (!keepSky) files.emplace_back("sky.bmp", EncodeBmp24(PaintSky(request.seed)));
  if (std::string failed = WriteFilesTogether(request.out, files); !failed.empty()) return fail(1, failed);

  std::fprintf(report, "%s: %d x %d samples, band %d, heights %.1f to %.1f m\n", dem.c_str(), sourceWidth, sourceHeight,
               request.band, lowest, highest);
  std::fprintf(report, "  %s\n", w.how.c_str());
  if (missing > 0) std::fprintf(report, "  filled %zu samples without data by interpolation\n", missing);
  std::fprintf(report,
               "  %s: %d x %d samples at columns %d..%d, rows %d..%d; the rest is padding at the lowest height\n",
               request.crop ? "its central square, cropped" : "fitted whole", p.width, p.height, p.column,
               p.column + p.width - 1, p.row, p.row + p.height - 1);
  std::fprintf(report, "  one step is %.2f m of ground, one byte level %.3f m of height: exaggeration %.3f\n", p.step,
               mapping.scale > 0 ? 1 / mapping.scale : 0.0, mapping.exaggeration);
  std::fprintf(report, "  sea level is byte %.1f%s\n", mapping.offset,
               mapping.offset < 0              ? " (below the range: all ground is above it)"
               : mapping.offset > kHighestByte ? " (above the range: all ground is below it)"
                                               : "");
  std::fprintf(report, "  ground picture: %s\n", groundHow.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::fprintf(report, "wrote %s: heightmap.raw, ba.jpg%s in %.1f s\n", request.out.string().c_str(),
               keepSky ? " (sky.bmp kept)" : ", sky.bmp", seconds);
  return {};
}

}  // namespace maketerrain
