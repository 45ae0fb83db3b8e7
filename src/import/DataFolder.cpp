// DataFolder.cpp - encoding the three files and writing them out.
#include "import/DataFolder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <future>
#include <system_error>

#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "import/GroundPicture.h"
#include "import/Landscape.h"
#include "import/SkyPicture.h"

namespace maketerrain {

namespace fs = std::filesystem;

namespace {

WriteOutcome AllThere(const fs::path& folder) {
  WriteOutcome refused;
  refused.refused = true;
  refused.error = folder.string() + " has " + Format::HeightmapFile + ", " + Format::GroundFile + " and " +
                  Format::SkyFile + " already; --force replaces them";
  return refused;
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
    error = std::string("cannot encode ") + Format::GroundFile + " as JPEG: " + writer.errorString().toStdString();
    return {};
  }
  return {jpeg.begin(), jpeg.end()};
}

DataFiles MakeDataFiles(std::uint32_t seed) {
  DataFiles files;
  // The sky is independent of the ground: paint it while the landscape grows.
  auto sky = std::async(std::launch::async, [seed] { return EncodeBmp24(PaintSky(seed)); });

  const Landscape land = MakeLandscape(seed);
  files.heightmap = land.bytes;
  files.wide = WideHeightmap(land);

  files.ground = EncodeGroundJpeg(PaintGround(land, seed), files.error);
  files.sky = sky.get();
  return files;
}

WriteOutcome WriteDataFolder(const fs::path& folder, std::uint32_t seed, bool force, const WriteHooks& hooks) {
  const std::array<std::string, 3> names{Format::HeightmapFile, Format::GroundFile, Format::SkyFile};
  // A folder with all three needs nothing: say so before the slow part.
  std::error_code ignored;
  if (!force && std::all_of(names.begin(), names.end(),
                            [&](const std::string& n) { return fs::is_regular_file(folder / n, ignored); })) {
    return AllThere(folder);
  }
  const DataFiles files = MakeDataFiles(seed);
  if (!files.error.empty()) {
    WriteOutcome failed;
    failed.error = files.error;
    return failed;
  }
  const IfPresent there = force ? IfPresent::kReplace : IfPresent::kKeep;
  std::vector<SetFile> set{{names[0], there, [&] { return files.heightmap; }},
                           {names[1], there, [&] { return files.ground; }},
                           {names[2], there, [&] { return files.sky; }}};
  // The 16-bit heights are read in place of the 8-bit ones: beside a
  // heightmap.raw kept they would draw another landscape than it holds.
  if (force || !fs::is_regular_file(folder / names[0], ignored)) {
    set.push_back({Format::WideHeightmapFile, there, [&] { return files.wide; }});
  }
  // A generated landscape lies nowhere on the earth: an imported one's
  // placement goes with the heights it replaces.
  if (force) set.push_back({Format::PlacementFileName, IfPresent::kReplace, {}});
  WriteOutcome written = WriteFilesTogether(folder, set, hooks);
  return written.ok() && written.kept.size() == set.size() ? AllThere(folder) : written;
}

}  // namespace maketerrain
