// Heights.h - how the heights of an elevation raster become the viewer's bytes.
#pragma once

#include <optional>
#include <string>

namespace maketerrain {

inline constexpr double kHighestByte = 255;
// A relief of less than half a level rounds into one byte: nothing of it is left.
inline constexpr double kLeastLevels = 0.5;

// byte = offset + scale * metres, before rounding.
struct HeightMapping {
  double scale = 0;         // bytes per metre of height, above 0
  double offset = 0;        // the byte of sea level (may lie outside 0..255)
  double exaggeration = 0;  // heights against ground distance, 1 = true proportion
  std::string error;        // set when the relief does not fit

  double Byte(double metres) const { return offset + scale * metres; }
};

// lowest..highest are the area's heights in metres, stepMetres the ground
// distance of one sample step. Without an exaggeration the lowest height
// becomes byte 0 and the highest 255 (a flat area keeps the true proportion).
// With one, a byte level is stepMetres / 20 / exaggeration metres high, sea
// level stays at byte 98 when the relief allows and otherwise moves as little
// as it must; a relief taller than 255 levels is refused, naming the largest
// exaggeration that fits, and one that rounds to nothing (under half a level),
// naming the smallest that keeps it. Any mapping given back without an error
// is finite and puts lowest..highest inside 0..255; any exaggeration a refusal
// names is accepted as it is printed.
HeightMapping MapHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration);

// The largest exaggeration under which lowest..highest spans at most 255
// levels, unrounded: infinite for a flat area.
double LargestExaggeration(double lowest, double highest, double stepMetres);

// A number as the reports print it: `decimals` after the point, or three
// significant digits with an exponent when that would show nothing or more
// than six digits before the point; a zero never with a minus sign.
std::string ShownNumber(double value, int decimals);

// The same with the digits before the point in groups of three, "1,204.5".
std::string GroupedNumber(double value, int decimals);

}  // namespace maketerrain
