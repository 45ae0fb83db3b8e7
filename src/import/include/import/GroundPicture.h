// GroundPicture.h - the picture laid over the landscape, one pixel per height sample.
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

#include "format/DataFormat.h"
#include "import/Colour.h"
#include "import/Landscape.h"

namespace maketerrain {

// Colours the landscape by height and slope (water, sand, grass, forest, rock,
// pale tops) and bakes in hill-shading lit from the north-west. Pixel (x, y)
// shows column x, row y. Format_RGB888, land.size square.
QImage PaintGround(const Landscape& land, std::uint32_t seed);

// How the byte scale stands to true heights: byte = seaLevel + perMetre * metres,
// and a sample step is stepMetres of ground.
struct TrueHeights {
  double seaLevel = Format::ZeroByte;
  double perMetre = 1;
  double stepMetres = 1;
};

// The same for imported heights: water below waterLine (on the byte scale),
// and where inArea (one byte a sample, row after row) is 0 the padding colour,
// uncoloured and unshaded. An empty inArea is all area. With trueHeights the
// ground is coloured by its height above sea level on the fixed scale below
// (the byte range plays no part), shaded from the relief's true slopes.
struct GroundStyle {
  float waterLine = kWaterLine;
  std::vector<std::uint8_t> inArea;
  std::optional<TrueHeights> trueHeights;
};
QImage PaintGround(const Landscape& land, std::uint32_t seed, const GroundStyle& style);

// The fixed scale of heights above sea level, before shading: lowland green,
// yellow-green and brown in the hills, grey rock above, snow from about
// 3500 m. Heights below 0 count as 0.
Rgb LandColour(double metres);
// Water `depth` metres deep (0 at the surface): the deeper, the darker blue.
Rgb WaterColour(double depth);

// What the padding outside an imported area is painted.
inline constexpr std::uint8_t kPaddingGrey = Format::PaddingGrey;

}  // namespace maketerrain
