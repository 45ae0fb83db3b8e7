// Terrain.h - the heightmap store, the terrain mesh, the bitmap reader and the sky dome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Terrain {

constexpr int MapSize = 2048;                          // samples along each side
constexpr std::size_t MapBytes = std::size_t{MapSize} * MapSize;  // 4,194,304

// Heights of the landscape: element (column, row) at row * 2048 + column, each
// its file byte minus 98 (range -98..157). Zeros until the heightmap is loaded.
extern std::int16_t HeightMap[MapSize * MapSize];

inline std::int16_t& HeightAt(int column, int row) { return HeightMap[row * MapSize + column]; }

// A sample's height in world units: sample / 20 as a 32-bit float.
inline float HeightScale(std::int16_t sample) { return static_cast<float>(sample) / 20.0f; }

// Fills HeightMap from the raw file at `path` (relative to the working
// directory) in one read. A file that cannot be opened or read, or that is
// shorter than 4,194,304 bytes, ends start-up with an error report naming the
// file; bytes past that size are never read. No GL.
void LoadHeightMap(const std::string& path);

// The two halves of LoadHeightMap: the file's first 4,194,304 bytes (or the
// error report), and their conversion into HeightMap.
std::vector<std::uint8_t> ReadHeightMapFile(const std::string& path);
void StoreHeightMap(const std::vector<std::uint8_t>& bytes);

}  // namespace Terrain
