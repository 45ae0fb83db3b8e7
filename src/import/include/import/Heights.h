// Heights.h - how the heights of an elevation raster become the levels of
// the viewer's height files: heightmap.raw's bytes, heightmap16.raw's samples.
#pragma once

#include <optional>
#include <string>

#include "format/DataFormat.h"

namespace maketerrain {

inline constexpr double kHighestByte = 255;
// A relief of less than half a level rounds into one level: nothing of it is left.
inline constexpr double kLeastLevels = 0.5;

// The levels a height file holds, and the level sea level stays at when the
// relief allows (otherwise it moves as little as it must).
struct LevelRange {
  double lowest = 0, highest = 0;
  double seaLevel = 0;
  const char* name = "";  // for the messages: "byte levels"

  double Levels() const { return highest - lowest; }
};
inline constexpr LevelRange kByteLevels{0, kHighestByte, Format::ZeroByte, "byte"};
inline constexpr LevelRange kWideLevels{-32768, 32767, 0, "16-bit"};

// level = offset + scale * metres, before rounding.
struct HeightMapping {
  double scale = 0;         // levels per metre of height, above 0
  double offset = 0;        // the level of sea level (may lie outside the range)
  double exaggeration = 0;  // heights against ground distance, 1 = true proportion
  std::string error;        // set when the relief does not fit

  double Level(double metres) const { return offset + scale * metres; }
};

// lowest..highest are the area's heights in metres, stepMetres the ground
// distance of one sample step. Without an exaggeration the lowest height
// becomes the range's lowest level and the highest its highest (a flat area
// keeps the true proportion). With one, a level is stepMetres / 20 /
// exaggeration metres high, sea level stays at the range's own level when the
// relief allows and otherwise moves as little as it must; a relief taller
// than the range is refused, naming the largest exaggeration that fits, and
// one that rounds to nothing (under half a level), naming the smallest that
// keeps it. Any mapping given back without an error is finite and puts
// lowest..highest inside the range; any exaggeration a refusal names is
// accepted as it is printed.
HeightMapping MapHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration,
                         const LevelRange& range = kByteLevels);

// The largest exaggeration under which lowest..highest spans at most the
// range's levels, unrounded: infinite for a flat area.
double LargestExaggeration(double lowest, double highest, double stepMetres, const LevelRange& range = kByteLevels);

// An import's two height files. heightmap16.raw has the exaggeration asked
// for, refused only as MapHeights refuses it; without one it is at true
// scale, or where the relief is too tall for that, the largest exaggeration
// that fits (a relief that rounds to nothing at true scale is kept flat, as
// it is). heightmap.raw has the same exaggeration where it fits its bytes,
// and otherwise its heights spread over them, for the readers that know only
// that file.
struct ImportHeights {
  HeightMapping wide;   // heightmap16.raw's
  HeightMapping bytes;  // heightmap.raw's
  // Why heightmap16.raw is not at the scale asked for (true scale without an
  // exaggeration), and why heightmap.raw is not at heightmap16.raw's; empty
  // when it is.
  std::string wideFallback, bytesSpread;
  std::string error;  // set when nothing is to be written

  bool TrueScale() const { return wide.exaggeration == 1; }
};

ImportHeights MapImportHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration);

// A number as the reports print it: `decimals` after the point, or three
// significant digits with an exponent when that would show nothing or more
// than six digits before the point; a zero never with a minus sign.
std::string ShownNumber(double value, int decimals);

// The same with the digits before the point in groups of three, "1,204.5".
std::string GroupedNumber(double value, int decimals);

}  // namespace maketerrain
