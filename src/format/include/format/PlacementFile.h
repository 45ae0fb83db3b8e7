// PlacementFile.h - placement.txt: where an imported heightmap lies on the
// earth, written by the import and read by the viewer.
//
// Key = value lines after a version line. The drawn square's samples are
// laid out in one coordinate system: sample (column, row) of heightmap.raw
// has its centre at origin + column * column_step + row * row_step in it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "format/DataFormat.h"

namespace Format {

struct SampleArea {
  int column = DrawnFirst, row = DrawnFirst, width = DrawnSide, height = DrawnSide;
  bool operator==(const SampleArea&) const = default;
};

// The file is DataFormat.h's PlacementFileName; its first line says which
// version of the format follows.
inline constexpr char PlacementVersionLine[] = "quarvel placement 1";

struct PlacementRecord {
  std::string crsWkt;                                       // the coordinate system, as WKT on one line
  std::string crsName;                                      // as the coordinate system names itself
  int epsg = 0;                                             // 0: it has no EPSG code
  std::array<double, 2> origin{}, columnStep{}, rowStep{};  // map coordinates
  double metresPerStep = 0;
  double metresPerByte = 0;  // of height, one byte level of heightmap.raw
  double seaLevelByte = 0;   // may lie outside 0..255
  // Of heightmap16.raw's heights: a level against a sample step's ground, 1
  // at true scale. A file without it has the one heightmap.raw's two scales
  // give (its heightmap16.raw, if any, is heightmap.raw's bytes less 98).
  double exaggeration = 1;
  // The heightmap16.raw sample at sea level, which may lie outside the
  // 16-bit range. A file without it has sea_level_byte - 98.
  double seaLevelSample = 0;
  // The samples that hold the area, column and row of the first and how many
  // of each; the rest of the grid is padding. A file without it has the
  // drawn square.
  SampleArea area;

  // Metres of height in one level of heightmap16.raw.
  double MetresPerSample() const { return metresPerStep / (LevelsPerUnit * exaggeration); }
};

// The file's text.
std::string PlacementText(const PlacementRecord& record);

// The record `text` holds; none, with `problem` set to one line that says
// what is wrong (an unknown version, a key missing, a value that is not a
// number, a step that spans no area), when it holds none.
std::optional<PlacementRecord> ReadPlacementText(const std::string& text, std::string& problem);

}  // namespace Format
