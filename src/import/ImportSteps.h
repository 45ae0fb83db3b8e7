// ImportSteps.h - the elevation import as a row of steps, each in a file of
// its own, and what each hands to the next.
//
// Each step returns a DemOutcome: the first that is not ok ends the import,
// and nothing has been written by then unless it is the writing itself that
// failed.
#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "Gdal.h"
#include "Reach.h"
#include "import/DemImport.h"
#include "import/GroundPicture.h"
#include "import/HeightUnit.h"
#include "import/Heights.h"
#include "import/Landscape.h"

namespace maketerrain::dem {

// The exit statuses of DemOutcome.
inline constexpr int kBadInput = 2;    // nothing written
inline constexpr int kNotWritten = 1;  // the output could not be made or written

inline DemOutcome Refusal(std::string error) { return {kBadInput, std::move(error)}; }
inline DemOutcome NotWritten(std::string error) { return {kNotWritten, std::move(error)}; }

// A sample without data, in the grids of heights in metres.
inline constexpr float kHole = std::numeric_limits<float>::quiet_NaN();

// minX, minY, maxX, maxY in a frame's coordinates.
using Extent = std::array<double, 4>;

// Samples of a raster: the first column and row, how many of each.
struct Window {
  int xOff = 0, yOff = 0, xSize = 0, ySize = 0;
};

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

// The heights on the scales of both height files, and which samples are the area's.
struct Map {
  Landscape land;
  GroundStyle style;
};

struct Ground {
  QImage picture;
  std::string how;  // for the report
};

// --- the steps, in their order ---

// Source.cpp: the raster and its band opened and checked; nothing is done
// when the folder has files an import without --force must not replace.
DemOutcome RefuseOverwriting(const DemRequest& request);
DemOutcome OpenSource(const DemRequest& request, Source& s);
// What the request lets the rasters reach.
ReachRules RulesOf(const DemRequest& request);

// Frame.cpp: the north-up coordinates the heights go into, and the area of
// them that fills the drawn square.
DemOutcome MakeFrame(const Source& s, Frame& f);
Placement Place(const Frame& f, bool crop);
// The map's georeference in the frame: pixel (c, r) of the 2048-square picture.
std::array<double, 6> MapTransform(const Working& w, const Placement& p);

// Reading.cpp: the raster's window under the area, as metres.
DemOutcome ReadSource(const DemRequest& request, const Source& s, const Frame& f, const Placement& p,
                      const ImportProgress& progress, Reading& r);
// How a raster larger than a full reading is thinned.
const char* ReducedReading(const std::string& resampling);
// The window of a raster of width x height samples under `area`, whose
// coordinates `transformer` takes back to the raster's samples.
Window WindowUnder(void* transformer, const Extent& area, int width, int height);
// How many times fewer samples each way a window is read at.
double Thinning(double xSize, double ySize);
// The window of `raster` in memory as `type`, thinned by `resampling` to
// width x height samples when it has more; empty when GDAL cannot read it.
Dataset ReadWindow(GDALDatasetH raster, const Window& w, int width, int height, const char* type,
                   const char* resampling, SlowStep& step);

// Warping.cpp: the reading warped onto the area.
DemOutcome WarpOntoArea(const DemRequest& request, const Source& s, const Frame& f, const Placement& p,
                        const Reading& r, const ImportProgress& progress, Working& w);

// Filling.cpp: the area's heights, its holes filled.
DemOutcome FillHoles(const DemRequest& request, const Source& s, const Working& w, const Placement& p,
                     const ImportProgress& progress, Heights& h);

// Mapping.cpp: the heights on the scales of both height files, laid on the map.
Map LayOnMap(const Heights& h, const Placement& p, const ImportHeights& mapping);

// Colouring.cpp: the ground picture, coloured from the heights or an image.
DemOutcome PaintGroundPicture(const DemRequest& request, const Source& s, const Working& w, const Placement& p,
                              const Map& map, const ImportProgress& progress, Ground& ground);

// Writing.cpp: placement.txt's text, and the folder written as one set.
std::string PlacementOf(const Working& w, const Placement& p, const ImportHeights& mapping);
DemOutcome WriteFolder(const DemRequest& request, const Landscape& land, const QImage& ground,
                       const std::string& placement, const ImportProgress& progress, bool& keptSky);

}  // namespace maketerrain::dem
