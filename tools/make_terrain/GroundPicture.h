// GroundPicture.h - the picture laid over the landscape, one pixel per height sample.
#pragma once

#include <QImage>

#include <cstdint>

#include "Landscape.h"

namespace maketerrain {

// Colours the landscape by height and slope (water, sand, grass, forest, rock,
// pale tops) and bakes in hill-shading lit from the north-west. Pixel (x, y)
// shows column x, row y. Format_RGB888, land.size square.
QImage PaintGround(const Landscape& land, std::uint32_t seed);

}  // namespace maketerrain
