// DataFolder.h - the three files of a data folder, made from one seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "import/FolderSwap.h"

namespace maketerrain {

inline constexpr std::uint32_t kDefaultSeed = 1;
inline constexpr int kGroundQuality = 90;

struct DataFiles {
  std::vector<std::uint8_t> heightmap;  // heightmap.raw
  std::vector<std::uint8_t> wide;       // heightmap16.raw, the same heights
  std::vector<std::uint8_t> ground;     // ba.jpg
  std::vector<std::uint8_t> sky;        // sky.bmp
  std::string error;                    // set when a file could not be encoded
};

DataFiles MakeDataFiles(std::uint32_t seed);

// Writes heightmap.raw, ba.jpg and sky.bmp into the folder (made if
// missing) as one set: those it has already are kept unless `force`, and
// when it has all three nothing is written and `refused` is set.
// heightmap16.raw goes with a heightmap.raw written, never beside one kept.
WriteOutcome WriteDataFolder(const std::filesystem::path& folder, std::uint32_t seed, bool force,
                             const WriteHooks& hooks = {});

// The ground picture as ba.jpg holds it; an empty result and `error` set
// when it cannot be encoded.
std::vector<std::uint8_t> EncodeGroundJpeg(const QImage& picture, std::string& error);

}  // namespace maketerrain
