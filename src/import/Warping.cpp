// Warping.cpp - the reading warped onto the area at the placement's size,
// north up, with the resampling asked for or chosen.
#include "ImportSteps.h"
#include "SlowStep.h"

#include <string>

namespace maketerrain::dem {

namespace {

// The resampling asked for, else a smooth one where the area has more
// samples than the grid read (a raster enlarged), bilinear where fewer.
std::string HeightResampling(const DemRequest& request, const Placement& p, const Reading& r) {
  if (!request.resampling.empty()) return request.resampling;
  const double area = static_cast<double>(p.width) * p.height, read = static_cast<double>(r.width) * r.height;
  return area > read ? kEnlargingResampling : kShrinkingResampling;
}

}  // namespace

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

}  // namespace maketerrain::dem
