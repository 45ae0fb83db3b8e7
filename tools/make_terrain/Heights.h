// Heights.h - how the heights of an elevation raster become the viewer's bytes.
#pragma once

#include <optional>
#include <string>

namespace maketerrain {

// Byte b is the height (b - 98) / 20 world units, and one sample step is one
// world unit: one byte level is a twentieth of a step.
inline constexpr double kLevelsPerStep = 20;
inline constexpr double kHighestByte = 255;

// byte = offset + scale * metres, before rounding.
struct HeightMapping {
  double scale = 0;         // bytes per metre of height
  double offset = 0;        // the byte of sea level (may lie outside 0..255)
  double exaggeration = 0;  // heights against ground distance, 1 = true proportion
  std::string error;        // set when the relief does not fit
};

// lowest..highest are the area's heights in metres, stepMetres the ground
// distance of one sample step. Without an exaggeration the lowest height
// becomes byte 0 and the highest 255. With one, a byte level is
// stepMetres / 20 / exaggeration metres high, sea level stays at byte 98 when
// the relief allows and otherwise moves as little as it must; a relief taller
// than 255 levels is refused, naming the largest exaggeration that fits.
HeightMapping MapHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration);

// The largest exaggeration under which lowest..highest spans at most 255 levels.
double LargestExaggeration(double lowest, double highest, double stepMetres);

}  // namespace maketerrain
