// DataFolder.cpp - encoding the three files and writing them out.
#include "DataFolder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <fstream>
#include <future>
#include <system_error>

#include "GroundPicture.h"
#include "Landscape.h"
#include "SkyPicture.h"

namespace maketerrain {
namespace {

namespace fs = std::filesystem;

std::string WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return "cannot write " + path.string();
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    return "cannot write " + path.string() + ": " + error.message();
  }
  return {};
}

}  // namespace

DataFiles MakeDataFiles(std::uint32_t seed) {
  DataFiles files;
  // The sky is independent of the ground: paint it while the landscape grows.
  auto sky = std::async(std::launch::async, [seed] { return EncodeBmp24(PaintSky(seed)); });

  const Landscape land = MakeLandscape(seed);
  files.heightmap = land.bytes;

  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(kGroundQuality);
  writer.setOptimizedWrite(true);
  if (writer.write(PaintGround(land, seed))) {
    files.ground.assign(jpeg.begin(), jpeg.end());
  } else {
    files.error = "cannot encode ba.jpg as JPEG: " + writer.errorString().toStdString();
  }
  files.sky = sky.get();
  return files;
}

std::string WriteDataFolder(const fs::path& folder, std::uint32_t seed) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return "cannot create folder " + folder.string() + (error ? ": " + error.message() : ": not a folder");
  }
  const DataFiles files = MakeDataFiles(seed);
  if (!files.error.empty()) return files.error;
  for (const auto& [name, bytes] : {std::pair{"heightmap.raw", &files.heightmap}, std::pair{"ba.jpg", &files.ground},
                                    std::pair{"sky.bmp", &files.sky}}) {
    if (std::string failed = WriteFile(folder / name, *bytes); !failed.empty()) return failed;
  }
  return {};
}

}  // namespace maketerrain
