// Mapping.cpp - the area's heights on the byte scale, laid on the map.
#include "ImportSteps.h"

#include <cmath>

#include "format/DataFormat.h"

namespace maketerrain::dem {

// The area's bytes inside the drawn square, the lowest height around it and
// where it has no data.
Map LayOnMap(const Heights& h, const Placement& p, const HeightMapping& mapping) {
  const auto padding = static_cast<float>(mapping.offset + mapping.scale * h.lowest);
  std::vector<float> heights(static_cast<std::size_t>(Format::GridSide) * Format::GridSide, padding);
  Map map;
  // Ground at sea level or below is water; an area all above it has none.
  constexpr float kNoWater = -1, kAtSeaLevel = 0.01f;
  map.style.waterLine = h.lowest <= 0 ? static_cast<float>(mapping.offset) + kAtSeaLevel : kNoWater;
  map.style.inArea.assign(heights.size(), 0);
  for (int r = 0; r < p.height; ++r) {
    for (int c = 0; c < p.width; ++c) {
      const float metres = h.metres[static_cast<std::size_t>(r) * p.width + c];
      if (std::isnan(metres)) continue;  // no data: padding, as the rim
      const std::size_t at = static_cast<std::size_t>(p.row + r) * Format::GridSide +
                             static_cast<std::size_t>(p.column + c);
      heights[at] = static_cast<float>(mapping.offset + mapping.scale * metres);
      map.style.inArea[at] = 1;
    }
  }
  map.land = LandscapeFromHeights(std::move(heights), Format::GridSide);
  return map;
}

}  // namespace maketerrain::dem
