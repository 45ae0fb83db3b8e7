// Filling.cpp - the area's holes filled: those near data by GDAL's
// interpolation, those far from it from a coarser grid; the nodata reaching
// the area's edge is left as it is unless all is to be filled.
#include "ImportSteps.h"
#include "SlowStep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace maketerrain::dem {

namespace {

// GDAL's filling costs its reach for every hole, and a sea of nodata or the
// corners beyond a turned raster are holes by the million: it reaches this
// far, and samples farther from any data are filled from a grid this many
// times coarser.
constexpr double kNearReach = 32;
constexpr int kCoarseStep = 16;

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

}  // namespace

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

}  // namespace maketerrain::dem
