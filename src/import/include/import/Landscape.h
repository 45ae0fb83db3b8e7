// Landscape.h - the default landscape: a 2048 x 2048 heightmap grown from a seed.
#pragma once

#include <cstdint>
#include <vector>

#include "format/DataFormat.h"

namespace maketerrain {

// Lakes and rivers lie below this height; the shore sits a little below 0.
inline constexpr float kWaterLine = Format::ZeroByte - 8;

struct Landscape {
  int size = 0;
  // Height per sample, row after row, on the byte scale 0..255 but unrounded:
  // the ground picture shades from these so slopes show no byte terraces.
  std::vector<float> height;
  // The same heights rounded: the contents of heightmap.raw.
  std::vector<std::uint8_t> bytes;
  // The contents of heightmap.raw's 16-bit companion: the bytes less ZeroByte,
  // or for an import, its heights on a scale of their own.
  std::vector<std::int16_t> samples;

  float At(int column, int row) const { return height[static_cast<std::size_t>(row) * size + column]; }
};

// Hills, ridges and a winding valley under the map's centre, normalised so the
// bytes span 0..255 and about a tenth of the ground lies under water.
Landscape MakeLandscape(std::uint32_t seed);

// A landscape of given heights (0..255) on a square grid, bytes rounded from
// them, and samples: each height rounded as its byte is, less ZeroByte,
// clamped to the 16-bit range only, so that where a byte is not clamped its
// sample is exactly byte - ZeroByte.
Landscape LandscapeFromHeights(std::vector<float> height, int size);

// heightmap16.raw's contents: the samples, two bytes each, low byte first.
std::vector<std::uint8_t> WideHeightmap(const Landscape& land);

}  // namespace maketerrain
