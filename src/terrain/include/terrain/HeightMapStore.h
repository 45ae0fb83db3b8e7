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

// The two halves of ReadHeightMap: the file's first 4,194,304 bytes, and
// their conversion into heights.
std::optional<std::vector<std::uint8_t>> ReadHeightMapFile(const std::string& path, std::string& problem);
void StoreHeightMap(const std::vector<std::uint8_t>& bytes, HeightGrid& heights);

}  // namespace Terrain
