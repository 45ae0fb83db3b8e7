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

// Writes to a sibling file first and renames it over the target, so a failed write leaves the old
// file as it was. An empty string means success.
std::string WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::path temporary = path;
  // operator+= appends without a separator, so ba.jpg becomes ba.jpg.part in the same folder and
  // the rename stays within one file system.
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only here, so the stream is tested after closing; a full
    // disk can first show at this point.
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

// Here written counts the files whose .part may exist. Names with no such file are passed over, as
// a missing file is no error to fs::remove.
void RemoveTemporaries(const fs::path& folder, const std::vector<NamedFile>& files, std::size_t written) {
  std::error_code ignored;
  for (std::size_t i = 0; i < written; ++i) fs::remove(folder / (files[i].first + ".part"), ignored);
}

}  // namespace

std::vector<std::uint8_t> EncodeGroundJpeg(const QImage& picture, std::string& error) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(kGroundQuality);
  writer.setOptimizedWrite(true);
  if (!writer.write(picture)) {
    error = "cannot encode ba.jpg as JPEG: " + writer.errorString().toStdString();
    return {};
  }
  // The iterators don't convert to single bytes, so the braces choose the range constructor and
  // copy the whole array.
  return {jpeg.begin(), jpeg.end()};
}

std::string WriteFilesTogether(const fs::path& folder, const std::vector<NamedFile>& files) {
  std::error_code error;
  // Must be asked before create_directories, after which the folder would exist either way.
  const bool existed = fs::is_directory(folder, error);
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return "cannot create folder " + folder.string() + (error ? ": " + error.message() : ": not a folder");
  }
  // A folder made here is removed again if the files cannot all be written.
  const auto undo = [&](std::size_t written, std::string why) {
    RemoveTemporaries(folder, files, written);
    std::error_code ignored;
    // fs::remove deletes a folder only when it is empty, so the .part files have to go first.
    if (!existed) fs::remove(folder, ignored);
    return why;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path temporary = folder / (files[i].first + ".part");
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const auto& bytes = files[i].second;
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    // The failing file counts too: if the second of three fails, i is 1 and undo(2) removes the
    // first two .part files.
    if (!out) return undo(i + 1, "cannot write " + (folder / files[i].first).string());
  }
  // Renaming starts only once every .part file is complete, so a failed write touches no final
  // name.
  for (std::size_t i = 0; i < files.size(); ++i) {
    fs::rename(folder / (files[i].first + ".part"), folder / files[i].first, error);
    if (error) return undo(files.size(), "cannot write " + (folder / files[i].first).string() + ": " + error.message());
  }
  return {};
}

DataFiles MakeDataFiles(std::uint32_t seed) {
  DataFiles files;
  // The sky is independent of the ground: paint it while the landscape grows.
  auto sky = std::async(std::launch::async, [seed] { return EncodeBmp24(PaintSky(seed)); });

  const Landscape land = MakeLandscape(seed);
  files.heightmap = land.bytes;

  files.ground = EncodeGroundJpeg(PaintGround(land, seed), files.error);
  // Waits for the sky thread and rethrows here anything it threw.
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
  // An encoding failure returns before any of the three files is touched.
  if (!files.error.empty()) return files.error;
  for (const auto& [name, bytes] : {std::pair{"heightmap.raw", &files.heightmap}, std::pair{"ba.jpg", &files.ground},
                                    std::pair{"sky.bmp", &files.sky}}) {
    if (std::string failed = WriteFile(folder / name, *bytes); !failed.empty()) return failed;
  }
  return {};
}

}  // namespace maketerrain
