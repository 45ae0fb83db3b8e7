// DemImport.cpp - the elevation raster's way into heightmap.raw and ba.jpg:
// the steps of ImportSteps.h in their order, and what they found told back.
#include "import/DemImport.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "ImportSteps.h"
#include "SlowStep.h"

namespace maketerrain {
namespace {

using namespace dem;
using Clock = std::chrono::steady_clock;

// The resamplings that both GDAL's warp and its thinned reading know.
constexpr std::array<const char*, 7> kResamplings{"nearest", "bilinear", "cubic", "cubicspline",
                                                  "lanczos", "average",  "mode"};

// What the steps found and did, for the report.
ImportReport Describe(const DemRequest& request, const Source& s, const Frame& f, const Reading& r, const Working& w,
                      const Heights& h, const Placement& p, const ImportHeights& mapping, const Ground& ground) {
  ImportReport report;
  report.raster = s.name;
  report.width = s.width;
  report.height = s.height;
  report.band = request.band;
  report.lowest = h.lowest;
  report.highest = h.highest;
  report.frame = f.how;
  report.turned = f.turned;
  // The window is the part of the raster that was wanted, in its own samples; the read size below
  // is what it was brought in as, smaller when the reading was thinned.
  report.windowWidth = r.window.xSize;
  report.windowHeight = r.window.ySize;
  report.readWidth = r.width;
  report.readHeight = r.height;
  report.thinning = ReducedReading(request.resampling);
  // Counted before the filling, so the two numbers differ by what was left empty at the area's
  // edge: 1000 samples without data, 200 of them joined to the edge, give noData 1000 and filled
  // 800.
  report.noData = h.noData;
  report.filled = h.filled;
  report.fillAll = request.fillAll;
  report.cropped = request.crop;
  report.column = p.column;
  report.row = p.row;
  report.areaWidth = p.width;
  report.areaHeight = p.height;
  report.stepMetres = p.step;
  report.resampling = w.resampling;
  report.resamplingChosen = w.chosen;
  report.heights = mapping;
  report.ground = ground.how;
  report.out = request.out;
  return report;
}

// The steps in their order; the first that fails ends the import.
DemOutcome Import(const DemRequest& request, const ImportProgress& progress, ImportReport& report) {
  // Asked first, so a run that may not overwrite ends before the slow steps.
  if (DemOutcome o = RefuseOverwriting(request); !o.ok()) return o;
  // The order of these declarations matters: locals go in reverse, so the datasets declared below
  // are closed while the GDAL session still stands, and the guard, made before any raster is
  // opened, goes last.
  const ReachGuard reach(RulesOf(request), {request.dem, request.image});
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
  // FillHoles refuses an area without any data, so lowest and highest are real heights here and
  // not the infinities its search starts from.
  const ImportHeights mapping = MapImportHeights(heights.lowest, heights.highest, placement.step, request.exaggeration);
  if (!mapping.error.empty()) return Refusal(source.name + ": " + mapping.error);
  Map map = LayOnMap(heights, placement, mapping);
  // The picture is painted from the byte scale's heights, so it reads them back to metres by that scale.
  if (source.unit.known) {
    // Left unset when the unit is unknown; the picture is then coloured by heights and slopes
    // instead of by height above sea level.
    map.style.trueHeights = TrueHeights{mapping.bytes.offset, mapping.bytes.scale, placement.step};
  }
  Ground ground;
  if (DemOutcome o = PaintGroundPicture(request, source, working, placement, map, progress, ground); !o.ok()) return o;
  if (progress.done) progress.done(kPaintedShare);
  const std::string placed = PlacementOf(working, placement, mapping);
  bool keptSky = false;
  // The folder is written after every step that can refuse the raster or the image, so such a
  // refusal leaves the files there as they were.
  if (DemOutcome o = WriteFolder(request, map.land, ground.picture, placed, progress, keptSky); !o.ok()) return o;
  // Assigned whole and on success alone: a failed import leaves the caller's report as it was, and
  // keptSky has to be set after this line.
  report = Describe(request, source, frame, reading, working, heights, placement, mapping, ground);
  report.keptSky = keptSky;
  return {};
}

}  // namespace

bool IsHeightUnit(const std::string& name) { return HeightUnitNamed(name).known; }

bool IsResampling(const std::string& name) {
  // The spelling must match exactly, case included: "cubic" is known, "Cubic" is not.
  return std::any_of(kResamplings.begin(), kResamplings.end(), [&](const char* r) { return name == r; });
}

ImportResult ImportDem(const DemRequest& request, const ImportProgress& progress) {
  const Clock::time_point began = Clock::now();
  ImportResult result;
  result.outcome = Import(request, progress, result.report);
  if (!result.ok()) return result;
  // Set after Import, which replaces the whole report and would wipe an earlier value.
  result.report.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  // A failed import has returned above, so full progress is told for a finished one alone.
  if (progress.done) progress.done(1.0);
  return result;
}

}  // namespace maketerrain
