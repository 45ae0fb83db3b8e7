// GroundPicture.h - the picture laid over the landscape, one pixel per height sample.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

#include "Landscape.h"

namespace maketerrain {

// Colours the landscape by height and slope (water, sand, grass, forest, rock,
// pale tops) and bakes in hill-shading lit from the north-west. Pixel (x, y)
// shows column x, row y. Format_RGB888, land.size square.
QImage PaintGround(const Landscape& land, std::uint32_t seed);

// The same for imported heights: water below waterLine (on the byte scale),
// and where inArea (one byte a sample, row after row) is 0 the padding colour,
// uncoloured and unshaded. An empty inArea is all area.
struct GroundStyle {
  float waterLine = kWaterLine;
  std::vector<std::uint8_t> inArea;
};
QImage PaintGround(const Landscape& land, std::uint32_t seed, const GroundStyle& style);

// What the padding outside an imported area is painted.
inline constexpr std::uint8_t kPaddingGrey = 60;

}  // namespace maketerrain
