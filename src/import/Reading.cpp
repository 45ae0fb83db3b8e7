// Reading.cpp - the raster's window under the area read as metres, thinned
// when it holds more samples than a full reading.
#include "ImportSteps.h"
#include "SlowStep.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace maketerrain::dem {

namespace {

// A window of the raster up to this many samples is read at full resolution,
// a larger one at the resolution that makes it this many: about twice the
// drawn square's resolution each way, so the warp still has samples to
// spare, and 64 MB of floats however large the raster declares itself.
constexpr double kMostSamplesRead = 4096.0 * 4096.0;
// Points on each edge of the area that are taken back into the raster to
// find the window it is read from, and the samples added around that
// window for the resampling's reach.
constexpr int kEdgePoints = 64;
constexpr double kWindowMargin = 4;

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

}  // namespace

// How a raster larger than a full reading is thinned: nearest and mode keep
// to values that are there, every other resampling starts from the average.
const char* ReducedReading(const std::string& resampling) {
  return resampling == "nearest" || resampling == "mode" ? resampling.c_str() : "average";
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

}  // namespace maketerrain::dem
