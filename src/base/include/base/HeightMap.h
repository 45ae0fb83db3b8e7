// HeightMap.h - the heightmap itself: the grid's size and its samples. State
// only, in the bottom unit: the terrain loads it and the ground query reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Terrain {

constexpr int MapSize = 2048;                                     // samples along each side
constexpr std::size_t MapBytes = std::size_t{MapSize} * MapSize;  // 4,194,304

// Heights of the landscape: element (column, row) at row * 2048 + column, each
// its file byte minus 98 (range -98..157). Zeros until the heightmap is loaded.
extern std::int16_t HeightMap[MapSize * MapSize];

inline std::int16_t& HeightAt(int column, int row) { return HeightMap[row * MapSize + column]; }

// A sample's height in world units: sample / 20 as a 32-bit float.
inline float HeightScale(std::int16_t sample) { return static_cast<float>(sample) / 20.0f; }

}  // namespace Terrain
