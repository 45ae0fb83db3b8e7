// HeightMapStore.h - a heightmap read from its raw file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/HeightMap.h"

namespace Terrain {

// The heightmap in the raw file at `path` (relative to the working
// directory), read in one read. Anything not a regular file (a folder, a
// FIFO, a device) is refused before it is opened; that, a file that cannot
// be opened or read, and one shorter than 4,194,304 bytes give nullopt, with
// the reason in `problem`; bytes past that size are never read. No GL.
std::optional<HeightGrid> ReadHeightMap(const std::string& path, std::string& problem);

// The 16-bit heightmap in the raw file at `path`: 2048 x 2048 signed samples,
// low byte first, taken as they are. Refused like ReadHeightMap's file, and
// also when it is not exactly 8,388,608 bytes long.
std::optional<HeightGrid> ReadWideHeightMap(const std::string& path, std::string& problem);

// A data folder's heights: the 16-bit file at `widePath` when there is one
// there, else the 8-bit one at `bytePath`, which is needed either way (it
// must be a regular file of at least 4,194,304 bytes). `used` names the file
// the heights came from, or the one refused, with the reason in `problem`.
std::optional<HeightGrid> ReadFolderHeights(const std::string& bytePath, const std::string& widePath, std::string& used,
                                            std::string& problem);

// The two halves of ReadHeightMap: the file's first 4,194,304 bytes, and
// their conversion into heights.
std::optional<std::vector<std::uint8_t>> ReadHeightMapFile(const std::string& path, std::string& problem);
void StoreHeightMap(const std::vector<std::uint8_t>& bytes, HeightGrid& heights);

}  // namespace Terrain
