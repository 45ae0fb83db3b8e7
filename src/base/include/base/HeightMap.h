// HeightMap.h - the heightmap: the grid's size and a value holding its
// samples. The terrain loads one into each scene; the ground query reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Terrain {

constexpr int MapSize = 2048;                                     // samples along each side
constexpr std::size_t MapBytes = std::size_t{MapSize} * MapSize;  // 4,194,304

// Heights of a landscape: element (column, row) at row * 2048 + column, each
// its file byte minus 98 (range -98..157). All zeros when made.
struct HeightGrid {
  std::vector<std::int16_t> samples = std::vector<std::int16_t>(MapBytes, 0);

  std::int16_t& at(int column, int row) { return samples[static_cast<std::size_t>(row) * MapSize + column]; }
  std::int16_t at(int column, int row) const { return samples[static_cast<std::size_t>(row) * MapSize + column]; }
};

// A sample's height in world units: sample / 20 as a 32-bit float.
inline float HeightScale(std::int16_t sample) { return static_cast<float>(sample) / 20.0f; }

}  // namespace Terrain
