// HeightMapStore.h - filling the heightmap from its raw file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/HeightMap.h"

namespace Terrain {

// Fills HeightMap from the raw file at `path` (relative to the working
// directory) in one read. Anything not a regular file (a folder, a FIFO, a
// device) is refused before it is opened; that, a file that cannot be opened
// or read, or one shorter than 4,194,304 bytes ends start-up with an error
// report naming the file; bytes past that size are never read. No GL.
void LoadHeightMap(const std::string& path);

// The two halves of LoadHeightMap: the file's first 4,194,304 bytes (or the
// error report), and their conversion into HeightMap.
std::vector<std::uint8_t> ReadHeightMapFile(const std::string& path);
void StoreHeightMap(const std::vector<std::uint8_t>& bytes);

}  // namespace Terrain
