// DataFolder.h - the three files of a data folder, made from one seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

namespace maketerrain {

inline constexpr std::uint32_t kDefaultSeed = 1;
inline constexpr int kGroundQuality = 90;

struct DataFiles {
  std::vector<std::uint8_t> heightmap;  // heightmap.raw
  std::vector<std::uint8_t> ground;     // ba.jpg
  std::vector<std::uint8_t> sky;        // sky.bmp
  std::string error;                    // set when a file could not be encoded
};

DataFiles MakeDataFiles(std::uint32_t seed);

// Makes the folder if needed and writes heightmap.raw, ba.jpg and sky.bmp into
// it, each through a temporary name so an interrupted run leaves no truncated
// file that looks complete. Returns an empty string, or what failed, naming
// the folder or file.
std::string WriteDataFolder(const std::filesystem::path& folder, std::uint32_t seed);

// The ground picture as ba.jpg holds it; an empty result and `error` set
// when it cannot be encoded.
std::vector<std::uint8_t> EncodeGroundJpeg(const QImage& picture, std::string& error);

// Writes every file under a temporary name first and renames them only when
// all are written, so a failure leaves the folder as it was (made if missing).
// Returns an empty string, or what failed.
using NamedFile = std::pair<std::string, std::vector<std::uint8_t>>;
std::string WriteFilesTogether(const std::filesystem::path& folder, const std::vector<NamedFile>& files);

}  // namespace maketerrain
