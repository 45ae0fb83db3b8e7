// HeightMapStore.cpp - a heightmap read from its raw file.
#include "terrain/HeightMapStore.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Files.h"

namespace Terrain {

std::optional<std::vector<std::uint8_t>> ReadHeightMapFile(const std::string& path, std::string& problem) {
  // One read of at most the grid; a FIFO or a folder is refused unopened.
  std::optional<std::vector<std::uint8_t>> bytes = Files::ReadFileBytes(path, MapBytes, problem);
  if (!bytes) return std::nullopt;
  if (bytes->size() < MapBytes) {
    // A short file would leave the rest of the grid at its lowest level, a cliff.
    problem = "is " + std::to_string(bytes->size()) + " bytes long; a heightmap has " + std::to_string(MapBytes) +
              " bytes (2048 x 2048)";
    return std::nullopt;
  }
  return bytes;
}

void StoreHeightMap(const std::vector<std::uint8_t>& bytes, HeightGrid& heights) {
  // The file's byte order and the grid's storage order are the same.
  for (std::size_t k = 0; k < MapBytes; ++k) {
    heights.samples[k] = static_cast<std::int16_t>(bytes[k] - 98);  // byte 98 is height 0
  }
}

std::optional<HeightGrid> ReadHeightMap(const std::string& path, std::string& problem) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadHeightMapFile(path, problem);
  if (!bytes) return std::nullopt;
  HeightGrid heights;
  StoreHeightMap(*bytes, heights);
  return heights;
}

}  // namespace Terrain
