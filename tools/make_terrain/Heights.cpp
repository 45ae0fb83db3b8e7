// Heights.cpp - the height mapping, free of GDAL so it is tested alone.
#include "Heights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Landscape.h"

namespace maketerrain {

double LargestExaggeration(double lowest, double highest, double stepMetres) {
  const double relief = highest - lowest;
  if (relief <= 0) return std::numeric_limits<double>::infinity();
  return kHighestByte * stepMetres / (kLevelsPerStep * relief);
}

HeightMapping MapHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration) {
  HeightMapping m;
  const double relief = highest - lowest;
  if (!exaggeration) {
    m.scale = relief > 0 ? kHighestByte / relief : 0;
    m.offset = -lowest * m.scale;
    m.exaggeration = m.scale * stepMetres / kLevelsPerStep;
    return m;
  }
  m.exaggeration = *exaggeration;
  m.scale = kLevelsPerStep * *exaggeration / stepMetres;
  // A rounding's worth of slack, so the largest exaggeration printed is accepted.
  constexpr double kSlack = 1e-9;
  if (relief * m.scale > kHighestByte * (1 + kSlack)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "an exaggeration of %g puts %.1f byte levels of relief into 255; at most %.4g fits", *exaggeration,
                  relief * m.scale, std::floor(LargestExaggeration(lowest, highest, stepMetres) * 1e4) / 1e4);
    m.error = text;
    return m;
  }
  // Sea level as close to byte 98 as the byte range allows.
  const double lowestOffset = -lowest * m.scale, highestOffset = kHighestByte - highest * m.scale;
  m.offset = std::clamp(static_cast<double>(kZeroLevel), lowestOffset, std::max(lowestOffset, highestOffset));
  return m;
}

}  // namespace maketerrain
