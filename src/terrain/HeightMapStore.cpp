// HeightMapStore.cpp - a heightmap read from its raw file.
#include "terrain/HeightMapStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Files.h"

namespace Terrain {
namespace {

constexpr std::size_t WideBytes = MapBytes * 2;  // two bytes a sample

// A short file would leave the rest of the grid at its lowest level, a cliff.
bool LongEnough(std::uint64_t size, std::string& problem) {
  if (size >= MapBytes) return true;
  problem = "is " + std::to_string(size) + " bytes long; a heightmap has " + std::to_string(MapBytes) +
            " bytes (2048 x 2048)";
  return false;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadHeightMapFile(const std::string& path, std::string& problem) {
  // One read of at most the grid; a FIFO or a folder is refused unopened.
  std::optional<std::vector<std::uint8_t>> bytes = Files::ReadFileBytes(path, MapBytes, problem);
  if (!bytes || !LongEnough(bytes->size(), problem)) return std::nullopt;
  return bytes;
}

std::optional<HeightGrid> ReadWideHeightMap(const std::string& path, std::string& problem) {
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(path, problem);
  if (!file) return std::nullopt;
  // Any other size is some other grid, or a file cut off or grown.
  if (file->size() != WideBytes) {
    problem = "is " + std::to_string(file->size()) + " bytes long; a 16-bit heightmap has exactly " +
              std::to_string(WideBytes) + " bytes (2048 x 2048, two bytes a sample)";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(WideBytes);
  if (!file->ReadAt(0, bytes.data(), bytes.size(), problem)) return std::nullopt;
  HeightGrid heights;
  for (std::size_t k = 0; k < MapBytes; ++k) {
    const auto low = bytes[2 * k], high = bytes[2 * k + 1];  // little-endian
    heights.samples[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
  }
  return heights;
}

std::optional<HeightGrid> ReadFolderHeights(const std::string& bytePath, const std::string& widePath, std::string& used,
                                            std::string& problem) {
  std::error_code unknown;
  // A name that leads nowhere (a link to nothing) is no 16-bit file either.
  if (!std::filesystem::exists(widePath, unknown) && !unknown) {
    used = bytePath;
    return ReadHeightMap(bytePath, problem);
  }
  // The 8-bit file is needed all the same, but only its size is read.
  used = bytePath;
  std::optional<Files::RegularFile> byteFile = Files::OpenRegularFile(bytePath, problem);
  if (!byteFile || !LongEnough(byteFile->size(), problem)) return std::nullopt;
  used = widePath;
  return ReadWideHeightMap(widePath, problem);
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
