// Mapping.cpp - the area's heights on the scales of both height files, laid
// on the map.
#include "ImportSteps.h"

#include <algorithm>
#include <cmath>

#include "format/DataFormat.h"

namespace maketerrain::dem {

namespace {

// A height's heightmap16.raw sample; MapImportHeights keeps the area's
// heights inside the range, the clamp only guards the type.
std::int16_t WideSample(const HeightMapping& wide, double metres) {
  return static_cast<std::int16_t>(
      std::lround(std::clamp(wide.Level(metres), kWideLevels.lowest, kWideLevels.highest)));
}

}  // namespace

// The area's heights inside the drawn square, the lowest height around it and
// where it has no data.
Map LayOnMap(const Heights& h, const Placement& p, const ImportHeights& mapping) {
  const auto padding = static_cast<float>(mapping.bytes.Level(h.lowest));
  std::vector<float> heights(static_cast<std::size_t>(Format::GridSide) * Format::GridSide, padding);
  std::vector<std::int16_t> samples(heights.size(), WideSample(mapping.wide, h.lowest));
  Map map;
  // Ground at sea level or below is water; an area all above it has none.
  constexpr float kNoWater = -1, kAtSeaLevel = 0.01f;
  map.style.waterLine = h.lowest <= 0 ? static_cast<float>(mapping.bytes.offset) + kAtSeaLevel : kNoWater;
  map.style.inArea.assign(heights.size(), 0);
  for (int r = 0; r < p.height; ++r) {
    for (int c = 0; c < p.width; ++c) {
      const float metres = h.metres[static_cast<std::size_t>(r) * p.width + c];
      if (std::isnan(metres)) continue;  // no data: padding, as the rim
      const std::size_t at = static_cast<std::size_t>(p.row + r) * Format::GridSide +
                             static_cast<std::size_t>(p.column + c);
      heights[at] = static_cast<float>(mapping.bytes.Level(metres));
      samples[at] = WideSample(mapping.wide, metres);
      map.style.inArea[at] = 1;
    }
  }
  map.land = LandscapeFromHeights(std::move(heights), Format::GridSide);
  map.land.samples = std::move(samples);
  return map;
}

}  // namespace maketerrain::dem
