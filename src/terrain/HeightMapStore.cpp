// HeightMapStore.cpp - the heightmap, loaded once from a raw file.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "base/Panel.h"
#include "terrain/HeightMapStore.h"

namespace Terrain {

std::vector<std::uint8_t> ReadHeightMapFile(const std::string& path) {
  // One read of at most the grid; a FIFO or a folder is refused unopened.
  std::string problem;
  std::optional<std::vector<std::uint8_t>> bytes = Files::ReadFileBytes(path, MapBytes, problem);
  if (!bytes) Form1::FailStartup(path, problem);
  if (bytes->size() < MapBytes) {
    // A short file would leave the rest of the grid at its lowest level, a cliff.
    Form1::FailStartup(path, "is " + std::to_string(bytes->size()) + " bytes long; a heightmap has " +
                                 std::to_string(MapBytes) + " bytes (2048 x 2048)");
  }
  return std::move(*bytes);
}

void StoreHeightMap(const std::vector<std::uint8_t>& bytes) {
  // The file's byte order and the grid's storage order are the same.
  for (std::size_t k = 0; k < MapBytes; ++k) {
    HeightMap[k] = static_cast<std::int16_t>(bytes[k] - 98);  // byte 98 is height 0
  }
}

void LoadHeightMap(const std::string& path) { StoreHeightMap(ReadHeightMapFile(path)); }

}  // namespace Terrain
