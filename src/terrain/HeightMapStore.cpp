// HeightMapStore.cpp - the heightmap, loaded once from a raw file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Panel.h"
#include "terrain/Terrain.h"

namespace Terrain {

std::int16_t HeightMap[MapSize * MapSize] = {};

std::vector<std::uint8_t> ReadHeightMapFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) Form1::FailStartup(path, std::string("cannot be opened: ") + std::strerror(errno));

  // One read of the whole grid, plus one byte to tell "long enough" from "short".
  std::vector<std::uint8_t> bytes(MapBytes + 1, 0);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (std::ferror(file.get())) Form1::FailStartup(path, std::string("cannot be read: ") + std::strerror(errno));
  if (got < MapBytes) {
    // A short file would leave the rest of the grid at its lowest level, a cliff.
    Form1::FailStartup(path, "is " + std::to_string(got) + " bytes long; a heightmap has " +
                                 std::to_string(MapBytes) + " bytes (2048 x 2048)");
  }
  bytes.resize(MapBytes);  // bytes past the grid are never used
  return bytes;
}

void StoreHeightMap(const std::vector<std::uint8_t>& bytes) {
  // The file's byte order and the grid's storage order are the same.
  for (std::size_t k = 0; k < MapBytes; ++k) {
    HeightMap[k] = static_cast<std::int16_t>(bytes[k] - 98);  // byte 98 is height 0
  }
}

void LoadHeightMap(const std::string& path) { StoreHeightMap(ReadHeightMapFile(path)); }

}  // namespace Terrain
