// The elevation import: rasters in real formats, written with GDAL, through
// the real tool, and the height mapping on its own.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DemRasters.h"
#include "TempFolder.h"
#include "ToolRun.h"
#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "import/DemImport.h"
#include "import/GroundPicture.h"
#include "import/Heights.h"
#include "import/Landscape.h"
#include "terrain/HeightMapStore.h"

namespace {

namespace fs = std::filesystem;
using namespace maketerrain;

constexpr int kCentre = 1023;  // the map's middle sample, where a centred peak lands

// --- the height mapping alone ---

TEST(HeightMapping, DefaultSpreadsTheHeightsOverAllLevels) {
  const HeightMapping m = MapHeights(200, 1000, 10, std::nullopt);
  EXPECT_DOUBLE_EQ(m.offset + m.scale * 200, 0);
  EXPECT_DOUBLE_EQ(m.offset + m.scale * 1000, 255);
  EXPECT_NEAR(m.exaggeration, 255.0 / 800 * 10 / 20, 1e-12);  // a level is 800/255 m, true would be 10/20 m
}

TEST(HeightMapping, ExaggerationKeepsTheProportionAndSeaLevelWhereItFits) {
  const struct {
    double lowest, highest, step, x;
    double seaByte;
  } cases[] = {
      {-2, 3, 10, 1, 98},            // 2 levels a metre: -2..3 m is bytes 94..104, sea level stays
      {100, 120, 10, 1, 255 - 240},  // too high for byte 98 at sea level: the top goes to 255
      {-200, -190, 10, 1, 400},      // below the sea: the bottom goes to 0, sea level above the range
  };
  for (const auto& c : cases) {
    const HeightMapping m = MapHeights(c.lowest, c.highest, c.step, c.x);
    ASSERT_TRUE(m.error.empty()) << m.error;
    EXPECT_DOUBLE_EQ(m.scale, 20 * c.x / c.step);
    EXPECT_NEAR(m.offset, c.seaByte, 1e-9) << c.lowest;
    EXPECT_GE(m.offset + m.scale * c.lowest, -1e-9);
    EXPECT_LE(m.offset + m.scale * c.highest, 255 + 1e-9);
  }
}

TEST(HeightMapping, TooMuchReliefIsRefusedNamingTheLargestExaggeration) {
  // 127.5 m over 10 m steps: 255 levels of 0.5 m, X = 1 at most.
  EXPECT_DOUBLE_EQ(LargestExaggeration(0, 127.5, 10), 1);
  EXPECT_TRUE(MapHeights(0, 127.5, 10, 1.0).error.empty());
  const HeightMapping refused = MapHeights(0, 127.5, 10, 1.01);
  EXPECT_NE(refused.error.find("at most 1 fits"), std::string::npos) << refused.error;
}

// An import's two height files: heightmap16.raw at true scale wherever its
// range allows, heightmap.raw at the same scale where its bytes do.
TEST(HeightMapping, ImportsAreAtTrueScaleWhereTheWideRangeAllows) {
  const struct {
    const char* what;
    double lowest, highest, step;
    std::optional<double> x;
    std::string refusal;      // empty: accepted
    double wideX, seaSample;  // of heightmap16.raw
    bool fallback;            // heightmap16.raw not at the scale asked for
    bool spread;              // heightmap.raw not at heightmap16.raw's scale
  } cases[] = {
      {"true scale fits", 0, 1000, 20, {}, "", 1, 0, false, true},
      {"both files fit", -2, 3, 10, {}, "", 1, 0, false, false},
      {"flat", 200, 200, 10, {}, "", 1, 0, false, false},
      {"too tall at true scale", 0, 5000, 1, {}, "", 0.6553, 32767 - 65530, true, true},
      {"asked too tall", 0, 5000, 1, 1.0, "into 65535; at most 0.6553 fits", 0, 0, false, false},
      {"asked, bytes too few", 0, 100, 10, 3.0, "", 3, 0, false, true},
      {"sea level moved down", 5000, 6000, 1, {}, "", 1, 32767 - 120000, false, true},
      {"sea level moved up", -3000, -2000, 1, {}, "", 1, -32768 + 60000, false, true},
      {"rounds to nothing at true scale: kept flat", 0, 0.01, 30, {}, "", 1, 0, false, true},
  };
  for (const auto& c : cases) {
    const ImportHeights h = MapImportHeights(c.lowest, c.highest, c.step, c.x);
    if (!c.refusal.empty()) {
      EXPECT_NE(h.error.find(c.refusal), std::string::npos) << c.what << ": " << h.error;
      continue;
    }
    ASSERT_TRUE(h.error.empty()) << c.what << ": " << h.error;
    EXPECT_DOUBLE_EQ(h.wide.exaggeration, c.wideX) << c.what;
    EXPECT_DOUBLE_EQ(h.wide.scale, 20 * c.wideX / c.step) << c.what;
    EXPECT_NEAR(h.wide.offset, c.seaSample, 1e-6) << c.what;
    EXPECT_EQ(!h.wideFallback.empty(), c.fallback) << c.what << ": " << h.wideFallback;
    EXPECT_EQ(!h.bytesSpread.empty(), c.spread) << c.what << ": " << h.bytesSpread;
    for (const auto& [m, range] : {std::pair{h.wide, kWideLevels}, {h.bytes, kByteLevels}}) {
      EXPECT_GE(m.Level(c.lowest), range.lowest - 1e-6) << c.what;
      EXPECT_LE(m.Level(c.highest), range.highest + 1e-6) << c.what;
    }
    if (c.spread && c.highest - c.lowest > 0) {
      EXPECT_NEAR(h.bytes.Level(c.highest) - h.bytes.Level(c.lowest), 255, 1e-6) << c.what;
    } else {
      EXPECT_DOUBLE_EQ(h.bytes.scale, h.wide.scale) << c.what;
      EXPECT_NEAR(h.bytes.offset, std::clamp(98.0, -h.bytes.scale * c.lowest, 255 - h.bytes.scale * c.highest), 1e-6)
          << c.what;
    }
  }
}

TEST(HeightMapping, NumbersArePrintedShortAndZeroWithoutASign) {
  const struct {
    double value;
    int decimals;
    const char* shown;
  } cases[] = {
      {-0.0, 1, "0.0"},       {-0.04, 1, "-0.04"},  {2812.345, 1, "2812.3"}, {3.26475, 2, "3.26"},
      {1.2e-5, 3, "1.2e-05"}, {1e300, 3, "1e+300"}, {-2.5e7, 1, "-2.5e+07"}, {0, 3, "0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownNumber(c.value, c.decimals), c.shown) << c.value;
  // Grouped in threes before the point, never an exponent or a sign split.
  const struct {
    double value;
    int decimals;
    const char* shown;
  } grouped[] = {
      {1204, 0, "1,204"}, {-1234567.5, 1, "-1.23e+06"}, {999.96, 1, "1,000.0"},         {312, 0, "312"},
      {-312, 0, "-312"},  {123456, 0, "123,456"},       {-123456.25, 2, "-123,456.25"},
  };
  for (const auto& c : grouped) EXPECT_EQ(GroupedNumber(c.value, c.decimals), c.shown) << c.value;
}

// --- the tool on real rasters ---

using test::ToolRun;

class DemImport : public ::testing::Test {
 protected:
  test::TempFolder folder{"quarvel-dem"};
  fs::path dir = folder.dir;
  fs::path out = dir / "terrain";

  static ToolRun Tool(const std::string& arguments) { return test::RunMakeTerrain(arguments); }
  ToolRun Import(const fs::path& dem, const std::string& more = "") {
    return Tool("--dem '" + dem.string() + "' --out '" + out.string() + "' " + more);
  }
  std::vector<std::uint8_t> Heights() const {
    std::ifstream raw(out / "heightmap.raw", std::ios::binary);
    return {std::istreambuf_iterator<char>(raw), {}};
  }
  // placement.txt's record; none when there is no file, a failure when it does not read.
  std::optional<Format::PlacementRecord> Placed() const {
    std::ifstream file(out / Format::PlacementFileName);
    if (!file) return std::nullopt;
    std::string problem;
    auto read = Format::ReadPlacementText({std::istreambuf_iterator<char>(file), {}}, problem);
    EXPECT_TRUE(read) << problem;
    return read;
  }
  // The report and nothing else: none of GDAL's words, no progress where
  // standard error is no terminal.
  static void ExpectReportOnly(const ToolRun& run, const fs::path& dem) {
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind(dem.string() + ": ", 0), 0u) << run.output;
    while (std::getline(lines, line)) {
      EXPECT_TRUE(line.rfind("  ", 0) == 0 || line.rfind("wrote ", 0) == 0) << line;
    }
  }
  static int At(const std::vector<std::uint8_t>& bytes, int column, int row) {
    return bytes[static_cast<std::size_t>(row) * Format::GridSide + static_cast<std::size_t>(column)];
  }
};

TEST_F(DemImport, GeoTiffConePeaksAtTheCentreOverTheWholeByteRange) {
  const fs::path dem = dir / "cone.tif";
  test::WriteRaster(test::Cone(201, 200, 1000), "GTiff", dem);
  const ToolRun run = Import(dem);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto bytes = Heights();
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(Format::GridSide) * Format::GridSide);
  EXPECT_EQ(At(bytes, kCentre, kCentre), 255);
  EXPECT_EQ(*std::max_element(bytes.begin(), bytes.end()), 255);
  EXPECT_EQ(*std::min_element(bytes.begin(), bytes.end()), 0);
  // The peak is the only summit: a step away in each direction is lower.
  for (const auto& [dc, dr] : {std::pair{8, 0}, {-8, 0}, {0, 8}, {0, -8}}) {
    EXPECT_LT(At(bytes, kCentre + dc, kCentre + dr), 255) << dc << "," << dr;
  }
  // The area fills the drawn square, the rim is padding at the lowest byte.
  EXPECT_EQ(At(bytes, 99, kCentre), 0);
  EXPECT_EQ(At(bytes, 1947, kCentre), 0);
  EXPECT_NE(run.output.find("one step is 3.26 m"), std::string::npos) << run.output;  // 201 x 30 m over 1847
  EXPECT_NE(run.output.find("columns 100..1946, rows 100..1946"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(out / Format::PlacementFileName));
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 5) << "no leftovers";
}

TEST_F(DemImport, TrueScaleByDefaultAnExaggerationWhereAskedAndTooMuchIsRefused) {
  // 201 x 30 m over 1847 steps: 3.265 m a step, a level 0.163 m, 20 m of relief 122.5 levels.
  const fs::path dem = dir / "low-cone.tif";
  test::WriteRaster(test::Cone(201, 100, 120), "GTiff", dem);
  const auto exaggeration = [&] { return Placed().value_or(Format::PlacementRecord{}).exaggeration; };
  ToolRun run = Import(dem);
  ASSERT_EQ(run.status, 0) << run.output;
  auto bytes = Heights();
  int peak = At(bytes, kCentre, kCentre), base = At(bytes, 105, 105);  // a corner, beyond the rim
  EXPECT_EQ(peak, 255);  // sea level cannot stay at 98, so the top goes to 255
  EXPECT_NEAR(peak - base, 122.5, 1.0);
  EXPECT_NE(run.output.find("heightmap16.raw at true scale (exaggeration 1)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("heightmap.raw at the same scale"), std::string::npos) << run.output;
  EXPECT_EQ(exaggeration(), 1);

  // Three times the relief is too tall for the bytes, which spread it.
  run = Import(dem, "--vertical-exaggeration 3 --force");
  ASSERT_EQ(run.status, 0) << run.output;
  bytes = Heights();
  peak = At(bytes, kCentre, kCentre), base = At(bytes, 105, 105);
  EXPECT_EQ(peak - base, 255);
  EXPECT_NE(run.output.find("heightmap16.raw at exaggeration 3: "), std::string::npos) << run.output;
  EXPECT_EQ(exaggeration(), 3);

  fs::remove_all(out);
  run = Import(dem, "--vertical-exaggeration 1000");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("at most 538.1 fits"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(out));
}

// A relief the bytes cannot hold at true scale: heightmap16.raw holds it, its
// samples the raster's own heights within half a level.
TEST_F(DemImport, WideHeightsReadBackTheRastersOwnAtTrueScale) {
  // 1847 x 1200 samples of 20 m, one to each of the map's: no resampling
  // blurs them. 1,000 m over steps of 20 m is 1,000 levels of 1 m.
  test::Raster hills;
  hills.width = Format::DrawnSide;
  hills.height = 1200;
  hills.transform = std::array<double, 6>{400000, 20, 0, 5200000, 0, -20};
  hills.epsg = 32632;
  const auto metres = [](int c, int r) { return 800 + 500 * std::sin(c / 60.0) * std::cos(r / 45.0); };
  hills.value = [&](int, int c, int r) { return metres(c, r); };
  const fs::path dem = dir / "hills.tif";
  test::WriteRaster(hills, "GTiff", dem);
  const ToolRun run = Import(dem);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("heightmap16.raw at true scale"), std::string::npos) << run.output;

  const auto placed = Placed();
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->exaggeration, 1);
  const Format::SampleArea area = placed->area;
  EXPECT_EQ(area.width, hills.width);
  EXPECT_EQ(area.height, hills.height);
  std::string problem;
  const auto grid = Terrain::ReadWideHeightMap((out / Format::WideHeightmapFile).string(), problem);
  ASSERT_TRUE(grid) << problem;
  const double level = placed->MetresPerSample();
  EXPECT_NEAR(level, 1, 1e-3);
  const auto read = [&](int column, int row) { return (grid->at(column, row) - placed->seaLevelSample) * level; };
  double worst = 0;
  for (int r = 0; r < area.height; r += 7) {
    for (int c = 0; c < area.width; c += 7)
      worst = std::max(worst, std::abs(read(area.column + c, area.row + r) - metres(c, r)));
  }
  EXPECT_LE(worst, level / 2 + 1e-3);
  // The padding lies at the lowest height, 300 m.
  EXPECT_NEAR(read(5, 5), 300, level);
}

// Every exaggeration refused names one that is then accepted, and nothing
// printed holds a number that is not finite or has hundreds of digits.
TEST_F(DemImport, ExaggerationMessagesNameValuesThatAreAccepted) {
  // 201 x 30 m over 1847 steps: 3.2648 m a step. In 65535 levels a single
  // sample 0.0337132 m high fits at most 3276.75 * 3.2648 / 0.0337132 =
  // 317,327 (nearest resampling keeps it whole); a cliff of 1000 km at most
  // 0.0107; the cone of 100 m, its point rounded to 99.4 m by the smooth
  // resampling, 107.6.
  test::Raster almostFlat = test::Cone(201, 0, 0), cliff = test::Cone(201, 0, 0), plain = test::Cone(201, 0, 0);
  almostFlat.value = [](int, int c, int r) { return c == 100 && r == 100 ? 0.0337132 : 0; };
  cliff.value = [](int, int c, int) { return c > 100 ? 1e6 : 0; };
  test::WriteRaster(almostFlat, "GTiff", dir / "almost-flat.tif");
  test::WriteRaster(cliff, "GTiff", dir / "cliff.tif");
  test::WriteRaster(test::Cone(201, 0, 100), "GTiff", dir / "cone.tif");
  test::WriteRaster(plain, "GTiff", dir / "plain.tif");
  plain.value = [](int, int, int) { return 200; };
  test::WriteRaster(plain, "GTiff", dir / "plain-200.tif");

  const struct {
    const char* raster;
    std::string options;
    int status;
    std::string says;
    int everyByte;  // -1: not all the same
  } cases[] = {
      {"almost-flat.tif", "--resampling nearest --vertical-exaggeration 400000", 2, "; at most 317300 fits", -1},
      {"cliff.tif", "--vertical-exaggeration 1", 2, "; at most 0.01069 fits", -1},
      {"cliff.tif", "", 0,  // too tall for true scale: the largest that fits
       "heightmap16.raw at exaggeration 0.01069, the largest that fits (an exaggeration of 1 puts ", -1},
      {"cone.tif", "--vertical-exaggeration 1e300", 2,
       "puts 6.09e+302 16-bit levels of relief into 65535; at most 107.6 fits", -1},
      {"cone.tif", "--vertical-exaggeration 1e-308", 2, "which round to nothing; at least 0.00", -1},
      {"cone.tif", "--vertical-exaggeration 4.9e-324", 2, "which round to nothing; at least 0.00", -1},
      {"plain-200.tif", "--vertical-exaggeration 1e308", 2, "makes 16-bit levels too thin to compute with", -1},
      {"plain.tif", "--vertical-exaggeration 1e308", 2, "makes 16-bit levels too thin to compute with", -1},
      {"plain.tif", "--vertical-exaggeration 1e6", 0,
       "heightmap.raw at the same scale: one level is 1.63e-07 m; byte = 98.0 + ", 98},
      {"plain-200.tif", "", 0,  // a flat area: true proportion
       "heightmap.raw at the same scale: one level is 0.163 m; byte = -970.2 + height / 0.163 m, sea level below the "
       "range",
       255},
      {"cone.tif", "", 0,
       "heightmap.raw at exaggeration 0.4188, spread over the bytes (an exaggeration of 1 puts 608.9 byte levels of "
       "relief into 255): one level is 0.390 m, the relief 255 levels; byte = 0.0 + ",
       -1},
  };
  const auto checkText = [](const std::string& output, const std::string& what) {
    for (const char* word : {"inf", "nan", "-0.0"}) EXPECT_EQ(output.find(word), std::string::npos) << what << output;
    std::size_t digits = 0, line = 0;
    for (char c : output) {
      digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
      line = c == '\n' ? 0 : line + 1;
      EXPECT_LE(digits, 17u) << what << output;
      EXPECT_LE(line, 240u) << what << output;
    }
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.raster) + " " + c.options + "\n";
    fs::remove_all(out);
    const ToolRun run = Import(dir / c.raster, c.options);
    EXPECT_EQ(run.status, c.status) << what << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << what << run.output;
    checkText(run.output, what);
    if (c.status == 0) {
      // Whatever sea level is said to be, the bytes written agree: the lowest
      // height is 0 m, and the rim is padding at it.
      const auto bytes = Heights();
      ASSERT_EQ(bytes.size(), static_cast<std::size_t>(Format::GridSide) * Format::GridSide) << what;
      const std::size_t sea = run.output.find("; byte = ");
      const double seaByte = std::stod(run.output.substr(sea + 9));
      if (seaByte >= 0 && seaByte <= 255) {
        EXPECT_EQ(At(bytes, 5, 5), std::lround(seaByte)) << what << run.output;
      }
      if (c.everyByte >= 0) {
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), c.everyByte), static_cast<long>(bytes.size())) << what;
      }
      continue;
    }
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << what << run.output;
    EXPECT_FALSE(fs::exists(out)) << what;
    // The exaggeration named is accepted as it is printed.
    for (const char* label : {"; at most ", "; at least "}) {
      const std::size_t at = run.output.find(label);
      if (at == std::string::npos) continue;
      const std::size_t from = at + std::strlen(label);
      const std::string named = run.output.substr(from, run.output.find(' ', from) - from);
      const std::string options = std::regex_replace(c.options, std::regex("--vertical-exaggeration \\S+"),
                                                     "--vertical-exaggeration " + named);
      fs::remove_all(out);
      const ToolRun again = Import(dir / c.raster, options);
      EXPECT_EQ(again.status, 0) << c.raster << " " << options << "\n" << again.output;
      checkText(again.output, std::string(c.raster) + " " + options + "\n");
    }
  }
}

TEST_F(DemImport, SrtmTileWithHolesIsFilled) {
  // 1 degree at 46 N, heights rising eastwards, a 30 x 30 hole in the middle.
  test::Raster tile;
  tile.width = tile.height = 1201;
  tile.type = GDT_Int16;
  tile.transform = std::array<double, 6>{7 - 0.5 / 1200, 1.0 / 1200, 0, 47 + 0.5 / 1200, 0, -1.0 / 1200};
  tile.epsg = 4326;
  tile.nodata = -32768;
  tile.value = [](int, int c, int r) { return std::abs(c - 600) < 15 && std::abs(r - 600) < 15 ? -32768 : 500 + c; };
  const fs::path dem = dir / "N46E007.hgt";
  test::WriteRaster(tile, "SRTMHGT", dem);
  const ToolRun run = Import(dem);
  ASSERT_EQ(run.status, 0) << run.output;
  // 29 x 29 of 1201 x 1201 samples; the rest, beyond the tile's curved edges, is left
  EXPECT_NE(run.output.find("; 0.1 % in holes enclosed by data, filled by interpolation; the other 1.0 %"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("warped from degrees"), std::string::npos) << run.output;
  const auto bytes = Heights();
  // Across the hole the heights keep rising: no dip to the lowest byte.
  for (int c = kCentre - 60; c < kCentre + 60; ++c) {
    EXPECT_GE(At(bytes, c + 1, kCentre), At(bytes, c, kCentre) - 1) << "column " << c;
    EXPECT_GT(At(bytes, c, kCentre), 100) << "column " << c;
  }
}

TEST_F(DemImport, HugeSparseRasterIsReadThinnedInBoundedMemory) {
  // 40000 x 40000 samples declared, 6.4 GB as floats, in a file of a few
  // hundred KB: a cone of 512 samples in the middle, nothing elsewhere.
  const fs::path dem = dir / "sparse.tif";
  test::WriteSparseGeoTiff(dem, 40000, 40000, 512, 1000);
  const test::MeasuredRun measured = test::RunMakeTerrainMeasured({"--dem", dem.string(), "--out", out.string()});
  const ToolRun& run = measured.run;
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectReportOnly(run, dem);
  constexpr long kGenerousPeak = 1024 * 1024;  // kB; the reading alone is 64 MB
  EXPECT_LT(measured.peakKilobytes, kGenerousPeak);
  EXPECT_NE(run.output.find("read at 4096 x 4096 samples, thinned from 40000 x 40000 (average)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("one step is 649.70 m"), std::string::npos) << run.output;  // 1200 km over 1847
  // The cone is 24 of the map's samples across, at its middle, at true
  // scale (a level of 32.5 m) less the averaging of its point away.
  const auto bytes = Heights();
  const auto peak = static_cast<int>(std::max_element(bytes.begin(), bytes.end()) - bytes.begin());
  const int ground = At(bytes, 5, 5);  // the padding, at the lowest height
  EXPECT_NEAR(bytes[static_cast<std::size_t>(peak)] - ground, 1000 / 32.485, 4);
  EXPECT_NEAR(peak % Format::GridSide, kCentre, 1);
  EXPECT_NEAR(peak / Format::GridSide, kCentre, 1);
  for (int off : {-20, 20}) {
    EXPECT_EQ(At(bytes, kCentre + off, kCentre), ground) << off;
    EXPECT_EQ(At(bytes, kCentre, kCentre + off), ground) << off;
  }
}

TEST_F(DemImport, NonFiniteSamplesAreHolesCountedAndFilled) {
  // A cone of 101 samples with a 9 x 9 hole on its north-west flank and one
  // in the corner: filled, the flank nearly matches the cone's other side.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    GDALDataType type;
    std::optional<double> nodata;
    double hole, corner;
  } cases[] = {
      {"nan", GDT_Float32, std::nullopt, nan, nan},
      {"infinities", GDT_Float32, std::nullopt, inf, -inf},
      {"nodata and nan", GDT_Float32, -9999.0, -9999, nan},
      {"beyond a float", GDT_Float64, std::nullopt, 1e300, -1e300},
  };
  for (const auto& c : cases) {
    test::Raster cone = test::Cone(101, 100, 1000);
    cone.type = c.type;
    cone.nodata = c.nodata;
    const auto height = cone.value;
    cone.value = [&, height](int b, int column, int row) {
      if (column == 0 && row == 0) return c.corner;
      return std::abs(column - 40) <= 4 && std::abs(row - 40) <= 4 ? c.hole : height(b, column, row);
    };
    const fs::path dem = dir / "holes.tif";
    test::WriteRaster(cone, "GTiff", dem);
    const ToolRun run = Import(dem, "--force");
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
    ExpectReportOnly(run, dem);
    // The point of the cone is rounded by the smooth resampling.
    EXPECT_NE(run.output.find("heights 100.0 to 989.3 m"), std::string::npos) << c.name << "\n" << run.output;
    // 81 of 101 x 101 samples enclosed, the corner's one (less, resampled) reaching the edge
    EXPECT_NE(run.output.find("0.8 % in holes enclosed by data, filled by interpolation; the other 0.0095 %"),
              std::string::npos)
        << c.name << "\n"
        << run.output;
    const auto bytes = Heights();
    EXPECT_EQ(At(bytes, kCentre, kCentre), 255) << c.name;
    // Sample 40 of 101 lies at map sample 841, its mirror 60 at 1205; the
    // interpolation across 165 samples misses the cone's curve by a few levels.
    EXPECT_NEAR(At(bytes, 841, 841), At(bytes, 1205, 1205), 10) << c.name;
  }
}

TEST_F(DemImport, TurnedRastersAreWarpedNorthUp) {
  // 101 x 101 samples of 30 m, each the northing of its centre: warped north
  // up, each row of the map is one height and the northern rows are higher.
  const double cos30 = 30 * std::cos(M_PI / 6), sin30 = 30 * std::sin(M_PI / 6);
  const struct {
    std::array<double, 6> gt;
    const char* says;
    const char* step;  // the bounding box's side over 1847
  } cases[] = {
      {{400000, cos30, sin30, 5200000, sin30, -cos30}, "turned 30.0 degrees anticlockwise from north up", "2.24 m"},
      {{400000, cos30, -sin30, 5200000, -sin30, -cos30}, "turned 30.0 degrees clockwise from north up", "2.24 m"},
      {{400000, 0, 30, 5200000, 30, 0}, "turned 90.0 degrees anticlockwise from north up", "1.64 m"},
      {{400000, 30, 0, 5200000, 0, 30}, "turned 180.0 degrees from north up, and mirrored", "1.64 m"},  // south up
  };
  for (const auto& c : cases) {
    test::Raster grid;
    grid.width = grid.height = 101;
    grid.transform = c.gt;
    grid.epsg = 32632;
    grid.value = [gt = c.gt](int, int column, int row) { return gt[4] * (column + 0.5) + gt[5] * (row + 0.5); };
    const fs::path dem = dir / "turned.tif";
    test::WriteRaster(grid, "GTiff", dem);
    const ToolRun run = Import(dem, "--force");
    ASSERT_EQ(run.status, 0) << c.says << "\n" << run.output;
    ExpectReportOnly(run, dem);
    EXPECT_NE(run.output.find(std::string("its grid is ") + c.says + ": warped north up"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(std::string("one step is ") + c.step), std::string::npos) << run.output;
    const auto bytes = Heights();
    for (int row : {kCentre - 300, kCentre, kCentre + 300}) {
      EXPECT_NEAR(At(bytes, kCentre - 300, row), At(bytes, kCentre + 300, row), 1) << c.says << ", row " << row;
    }
    EXPECT_GT(At(bytes, kCentre, kCentre - 300), At(bytes, kCentre, kCentre + 300) + 50) << c.says;
  }
}

TEST_F(DemImport, NonSquareAsciiGridIsFittedOrCroppedNorthUp) {
  // 50 x 30 cells of 10 m, the northern rows highest, a bump in the east.
  test::Raster grid;
  grid.width = 50;
  grid.height = 30;
  grid.transform = std::array<double, 6>{1000, 10, 0, 2000, 0, -10};
  grid.value = [](int, int c, int r) { return 100 - r + (c >= 45 ? 50 : 0); };
  const fs::path dem = dir / "grid.asc";
  test::WriteRaster(grid, "AAIGrid", dem);

  ToolRun run = Import(dem, "--fit");
  ASSERT_EQ(run.status, 0) << run.output;
  auto bytes = Heights();
  const int rows = 1108, top = 100 + (1847 - rows) / 2;  // 1847 * 30 / 50 rows
  EXPECT_NE(run.output.find("1847 x 1108 samples at columns 100..1946, rows " + std::to_string(top)), std::string::npos)
      << run.output;
  const int lowest = *std::min_element(bytes.begin(), bytes.end());
  EXPECT_GT(At(bytes, 500, top + 5), At(bytes, 500, top + rows - 5));  // north up
  EXPECT_EQ(At(bytes, 500, top - 2), lowest);                          // padding above and below
  EXPECT_EQ(At(bytes, 500, top + rows + 1), lowest);
  EXPECT_GT(At(bytes, 1940, kCentre), At(bytes, 1700, kCentre) + 30);  // the eastern bump is kept whole

  run = Import(dem, "--crop --force");
  ASSERT_EQ(run.status, 0) << run.output;
  bytes = Heights();
  EXPECT_NE(run.output.find("1847 x 1847 samples at columns 100..1946, rows 100..1946"), std::string::npos)
      << run.output;
  EXPECT_GT(At(bytes, 500, 105), At(bytes, 500, 1940));
  EXPECT_LT(At(bytes, 1940, kCentre), At(bytes, 500, kCentre) + 10);  // the bump is cropped away

  // A strip far longer than wide (under one step of the map high) still
  // keeps two rows of its own heights.
  grid.width = 4000;
  grid.height = 2;
  grid.value = [](int, int c, int) { return 100 + c / 40.0; };
  test::WriteRaster(grid, "AAIGrid", dem);
  run = Import(dem, "--fit --force");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("fitted whole: 1847 x 2 samples at columns 100..1946, rows 1022..1023"), std::string::npos)
      << run.output;
  bytes = Heights();
  const auto [low, high] = std::minmax_element(bytes.begin(), bytes.end());
  for (int row : {1022, 1023}) {
    EXPECT_EQ(At(bytes, 100, row), *low) << row;  // the ramp's west end, and its east
    EXPECT_EQ(At(bytes, 1946, row), *high) << row;
  }
}

TEST_F(DemImport, RoundHillAtSixtyNorthStaysRound) {
  // 2 degrees of longitude by 1 of latitude at 60 N: about 111 km square.
  test::Raster hill;
  hill.width = 400;
  hill.height = 200;
  hill.transform = std::array<double, 6>{10, 0.005, 0, 60.5, 0, -0.005};
  hill.epsg = 4326;
  hill.value = [](int, int c, int r) {
    const double lon = 10 + 0.005 * (c + 0.5), lat = 60.5 - 0.005 * (r + 0.5);
    const double east = (lon - 11) * 111.32 * std::cos(lat * M_PI / 180), north = (lat - 60) * 110.6;
    return 1000 * std::exp(-(east * east + north * north) / (2 * 15.0 * 15.0));
  };
  const fs::path dem = dir / "hill.tif";
  test::WriteRaster(hill, "GTiff", dem);
  const ToolRun run = Import(dem);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto bytes = Heights();
  // The samples above half height: their centre, and how far they reach
  // across it east-west and north-south.
  const int half = *std::max_element(bytes.begin(), bytes.end()) / 2;
  double sumColumn = 0, sumRow = 0, count = 0;
  for (int r = 0; r < Format::GridSide; ++r) {
    for (int c = 0; c < Format::GridSide; ++c) {
      if (At(bytes, c, r) > half) sumColumn += c, sumRow += r, ++count;
    }
  }
  const int column = static_cast<int>(std::lround(sumColumn / count)),
            row = static_cast<int>(std::lround(sumRow / count));
  int across = 0, down = 0;
  for (int i = 0; i < Format::GridSide; ++i) across += At(bytes, i, row) > half, down += At(bytes, column, i) > half;
  EXPECT_NEAR(static_cast<double>(across) / down, 1.0, 0.02) << across << " east-west, " << down << " north-south";
  // The hill's peak is the projection's centre; the area's centre lies a
  // little south of it, as the parallels curve.
  EXPECT_NEAR(column, kCentre, 2);
  EXPECT_NEAR(row, 1027, 4);
}

TEST_F(DemImport, GeographicRasterIsProjectedAboutItsCentre) {
  // Wider than high, so the centre is told apart from every edge and corner;
  // one in each hemisphere, so are the signs.
  const struct {
    double west, north;
    const char* centre;
  } cases[] = {
      {7.0, 46.8, "centred on 46.5000 N, 7.5000 E"},
      {-71.0, -33.4, "centred on 33.7000 S, 70.5000 W"},
  };
  for (const auto& c : cases) {
    test::Raster area;
    area.width = 40;
    area.height = 24;
    area.transform = std::array<double, 6>{c.west, 0.025, 0, c.north, 0, -0.025};
    area.epsg = 4326;
    area.value = [](int, int column, int row) { return 100 + column + row; };
    const fs::path dem = dir / "area.tif";
    test::WriteRaster(area, "GTiff", dem);
    const ToolRun run = Import(dem, "--force");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("azimuthal equidistant projection ") + c.centre), std::string::npos)
        << run.output;
  }
}

TEST_F(DemImport, ImageIsWarpedByGeoreferenceOrElseStretched) {
  const fs::path dem = dir / "cone.tif";
  test::WriteRaster(test::Cone(201, 200, 1000), "GTiff", dem);
  // Twice as wide as the cone's area, starting at its west edge: red over the
  // area, blue east of it.
  test::Raster picture;
  picture.width = 200;
  picture.height = 100;
  picture.bands = 3;
  picture.type = GDT_Byte;
  picture.transform = std::array<double, 6>{400000, 60.3, 0, 5200000, 0, -60.3};
  picture.epsg = 32632;
  picture.value = [](int band, int c, int) { return (c < 100) == (band == 1) ? 255 : 0; };
  test::WriteRaster(picture, "GTiff", dir / "map.tif");
  picture.transform.reset();
  picture.epsg = 0;
  test::WriteRaster(picture, "GTiff", dir / "plain.tif");

  const auto colourAt = [&](int column) {
    return QImage((out / "ba.jpg").string().c_str()).pixelColor(column, kCentre);
  };
  ToolRun run = Import(dem, "--image '" + (dir / "map.tif").string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("warped onto the area"), std::string::npos) << run.output;
  for (int column : {300, 1023, 1800}) EXPECT_GT(colourAt(column).red(), 200) << column;
  EXPECT_LT(colourAt(50).red(), 100) << "the padding is not the image";

  run = Import(dem, "--force --image '" + (dir / "plain.tif").string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("stretched over the whole area (the image has no georeference)"), std::string::npos)
      << run.output;
  EXPECT_GT(colourAt(300).red(), 200);
  EXPECT_GT(colourAt(1800).blue(), 200);
}

// A coarse DEM of 95 x 90 samples of 90 m in UTM zone 32 N, enlarged about
// 19 times into the drawn square: hills of about seven samples across.
test::Raster CoarseHills() {
  test::Raster hills;
  hills.width = 95;
  hills.height = 90;
  hills.transform = std::array<double, 6>{400000, 90, 0, 5200000, 0, -90};
  hills.epsg = 32632;
  hills.value = [](int, int c, int r) {
    return 800 + 300 * std::sin(2 * M_PI * c / 7.0 + 0.3) * std::cos(2 * M_PI * r / 6.3) + 2.0 * c;
  };
  return hills;
}

// How sharply the surface creases along the lines through the raster's
// samples, against along the lines half-way between them: the slope's change
// over a few map samples (the heights' second difference), averaged along
// each line, the largest of the lines through samples over the largest of
// those between, across rows and down columns. Bilinear resampling is flat
// between samples and creased at them, far above 1; a smooth surface about 1.
double Creases(const std::vector<std::uint8_t>& bytes, int column, int row, int width, int height, int across,
               int down) {
  constexpr int kStride = 6;  // map samples; about a third of a raster sample
  const auto at = [&](int c, int r) {
    return static_cast<double>(bytes[static_cast<std::size_t>(r) * Format::GridSide + c]);
  };
  double worst = 0;
  for (const bool rows : {true, false}) {
    const int lines = rows ? across : down, along = rows ? height : width;
    const double cell = static_cast<double>(rows ? width : height) / lines;
    double through = 0, between = 0;
    for (int k = 2; k + 3 < lines; ++k) {  // clear of the edges
      for (const double offset : {0.5, 1.0}) {
        const int line = static_cast<int>(std::lround((k + offset) * cell - 0.5));
        double sum = 0;
        for (int i = along / 8; i < along * 7 / 8; ++i) {
          const int c = rows ? column + line : column + i, r = rows ? row + i : row + line;
          const int dc = rows ? kStride : 0, dr = rows ? 0 : kStride;
          sum += std::abs(at(c + dc, r + dr) - 2 * at(c, r) + at(c - dc, r - dr));
        }
        (offset == 0.5 ? through : between) = std::max(offset == 0.5 ? through : between, sum);
      }
    }
    worst = std::max(worst, through / std::max(between, 1.0));
  }
  return worst;
}

TEST_F(DemImport, EnlargedHeightsAreSmoothAtTheRastersSamplesByDefault) {
  const fs::path dem = dir / "hills.tif";
  test::WriteRaster(CoarseHills(), "GTiff", dem);
  // 95 x 90 samples of 90 m fitted into 1847 x 1750 at columns 100.., rows 148..
  const struct {
    const char* options;
    bool creased;
    const char* says;
  } cases[] = {
      {"", false, "heights resampled cubicspline: the area has more samples than the raster read"},
      {"--resampling bilinear", true, "heights resampled bilinear\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(out);
    const ToolRun run = Import(dem, c.options);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    const double creases = Creases(Heights(), 100, 148, 1847, 1750, 95, 90);
    if (c.creased) EXPECT_GT(creases, 3) << c.options;
    else EXPECT_LT(creases, 1.5) << c.options;
  }
}

// A raster shrunk into the drawn square keeps bilinear resampling, and a cliff
// enlarged by the default rings no heights outside the raster's own.
TEST_F(DemImport, DefaultResamplingStaysWithinTheRastersHeights) {
  test::Raster cliff = CoarseHills();
  cliff.value = [](int, int c, int) { return c < 47 ? 100.0 : 1100.0; };
  test::WriteRaster(cliff, "GTiff", dir / "cliff.tif");
  ToolRun run = Import(dir / "cliff.tif");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("heights 100.0 to 1100.0 m"), std::string::npos) << run.output;

  test::WriteRaster(test::Cone(2501, 0, 500), "GTiff", dir / "large.tif");
  fs::remove_all(out);
  run = Import(dir / "large.tif");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("heights resampled bilinear: the area has no more samples than the raster read"),
            std::string::npos)
      << run.output;
}

// A survey's raster: heights falling eastwards, nodata in a strip along its
// west edge (outside the survey) and in a 10 x 10 hole inside it.
test::Raster Survey() {
  test::Raster survey;
  survey.width = 120;
  survey.height = 100;
  survey.transform = std::array<double, 6>{400000, 30, 0, 5200000, 0, -30};
  survey.epsg = 32632;
  survey.nodata = -9999;
  survey.value = [](int, int c, int r) {
    if (c < 20 || (c >= 70 && c < 80 && r >= 40 && r < 50)) return -9999.0;
    return 1000.0 - 3 * c - r;
  };
  return survey;
}

TEST_F(DemImport, NodataReachingTheEdgeStaysNoDataWhileEnclosedHolesAreFilled) {
  const fs::path dem = dir / "survey.tif";
  test::WriteRaster(Survey(), "GTiff", dem);
  // 120 x 100 samples of 30 m fitted into 1847 x 1539 at columns 100.., rows 254..;
  // one raster sample is 15.4 map samples: the strip ends at column 407, the
  // hole spans columns 1177..1330, rows 870..1023.
  const struct {
    const char* options;
    bool stripFilled;
  } cases[] = {{"", false}, {"--fill-all", true}};
  for (const auto& c : cases) {
    fs::remove_all(out);
    const ToolRun run = Import(dem, c.options);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto bytes = Heights();
    const QImage ground((out / "ba.jpg").string().c_str());
    ASSERT_FALSE(ground.isNull());
    const auto grey = [&](int column, int row) {
      const QColor p = ground.pixelColor(column, row);
      return std::abs(p.red() - kPaddingGrey) + std::abs(p.green() - kPaddingGrey) + std::abs(p.blue() - kPaddingGrey) <
             12;
    };
    const int rim = At(bytes, 5, 5);
    EXPECT_EQ(rim, 0) << "the padding lies at the lowest height";
    for (const auto& [column, row] : {std::pair{150, 500}, {300, 1000}, {390, 1700}}) {
      EXPECT_EQ(At(bytes, column, row) == rim, !c.stripFilled) << c.options << " " << column << "," << row;
      EXPECT_EQ(grey(column, row), !c.stripFilled) << c.options << " " << column << "," << row;
    }
    // The hole is filled between the heights either side of it, and painted as ground.
    for (const auto& [column, row] : {std::pair{1253, 946}, {1190, 880}, {1320, 1015}}) {
      const int west = At(bytes, 1150, row), east = At(bytes, 1357, row);
      EXPECT_LE(At(bytes, column, row), west + 2) << c.options << " " << column << "," << row;
      EXPECT_GE(At(bytes, column, row), east - 2) << c.options << " " << column << "," << row;
      EXPECT_FALSE(grey(column, row)) << c.options << " " << column << "," << row;
    }
  }
}

// Nodata reaching the area's edge only at its west or east side, or only by
// winding down from its north side, is around the survey, not a hole in it.
TEST_F(DemImport, NodataReachingTheEdgeFromAnySideStaysNoData) {
  test::Raster survey = Survey();
  const struct {
    const char* what;
    int fromColumn, toColumn, fromRow, toRow;  // the raster's samples without data
    int column, row;                           // a map sample inside them
  } notches[] = {
      {"west, touching only the left edge", 0, 10, 40, 60, 184, 1031},
      {"east, touching only the right edge", 110, 120, 40, 60, 1877, 1031},
      {"north, reached only down its rows", 50, 70, 0, 30, 1031, 492},
  };
  survey.value = [&](int, int c, int r) {
    for (const auto& n : notches) {
      if (c >= n.fromColumn && c < n.toColumn && r >= n.fromRow && r < n.toRow) return -9999.0;
    }
    return 1000.0 - 3 * c - r;
  };
  const fs::path dem = dir / "notched.tif";
  test::WriteRaster(survey, "GTiff", dem);
  const ToolRun run = Import(dem);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto bytes = Heights();
  const QImage ground((out / "ba.jpg").string().c_str());
  ASSERT_FALSE(ground.isNull());
  for (const auto& n : notches) {
    EXPECT_EQ(At(bytes, n.column, n.row), At(bytes, 5, 5)) << n.what << ": filled as a hole";
    const QColor p = ground.pixelColor(n.column, n.row);
    EXPECT_LT(std::abs(p.red() - kPaddingGrey) + std::abs(p.green() - kPaddingGrey) + std::abs(p.blue() - kPaddingGrey),
              12)
        << n.what << ": painted as ground";
  }
}

// What a raster may reach beyond its own bytes: other files, pictures as
// heights, each refused with its reason unless an option allows it.
TEST_F(DemImport, FilesThatNameOthersAndPicturesNeedTheirOptions) {
  test::WriteRaster(test::Cone(21, 0, 10), "GTiff", dir / "cone.tif");
  fs::create_directory(dir / "sub");
  const auto writeVrt = [&](const fs::path& vrt, const std::string& source, bool relative) {
    std::ofstream(vrt) << "<VRTDataset rasterXSize='21' rasterYSize='21'><VRTRasterBand dataType='Float32' "
                          "band='1'><SimpleSource><SourceFilename relativeToVRT='"
                       << (relative ? 1 : 0) << "'>" << source
                       << "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n";
  };
  writeVrt(dir / "cone.vrt", "cone.tif", true);
  writeVrt(dir / "passwd.vrt", "/etc/passwd", false);
  writeVrt(dir / "mem.vrt", "/proc/self/mem", false);
  writeVrt(dir / "address.vrt", "MEM:::DATAPOINTER=0x1000,PIXELS=21,LINES=21", false);
  writeVrt(dir / "sub" / "up.vrt", "../cone.tif", true);
  fs::create_symlink("/etc/passwd", dir / "link.tif");
  writeVrt(dir / "link.vrt", "link.tif", true);
  test::Raster photo;
  photo.width = 40;
  photo.height = 30;
  photo.bands = 3;
  photo.type = GDT_Byte;
  photo.value = [](int band, int c, int r) { return (band * 50 + c * 3 + r) % 256; };
  test::WriteRaster(photo, "PNG", dir / "photo.png");
  test::WriteRaster(photo, "JPEG", dir / "photo.jpg");
  test::WriteRaster(photo, "GTiff", dir / "photo.tif");
  test::Raster grey = photo;  // one band of 16 bits, placed by its world file
  grey.bands = 1;
  grey.type = GDT_UInt16;
  test::WriteRaster(grey, "PNG", dir / "placed.png");
  std::ofstream(dir / "placed.pgw") << "30\n0\n0\n-30\n400015\n5199985\n";
  test::WriteRaster(grey, "PNG", dir / "unplaced.png");

  const struct {
    const char* raster;
    const char* options;
    int status;
    std::string says;
  } cases[] = {
      {"cone.vrt", "", 2, "cone.vrt: is a VRT, which names other files to read; --allow-references reads those"},
      {"cone.vrt", "--allow-references", 0, "cone.vrt: 21 x 21 samples"},
      {"passwd.vrt", "--allow-references", 2, "names /etc/passwd: /etc/passwd lies outside the raster's folder"},
      {"mem.vrt", "--allow-references-anywhere", 2, "names /proc/self/mem: /proc/"},
      {"mem.vrt", "--allow-references-anywhere", 2, "/mem is a system file, not data"},
      {"address.vrt", "--allow-references-anywhere", 2, "which is not a file GDAL opens as a file"},
      {"sub/up.vrt", "--allow-references", 2, "/cone.tif lies outside the raster's folder"},
      {"sub/up.vrt", "--allow-references-anywhere", 0, "up.vrt: 21 x 21 samples"},
      {"link.vrt", "--allow-references", 2, "names link.tif: /etc/passwd lies outside"},
      {"photo.png", "", 2, "photo.png: looks like a picture, not elevation: a PNG file without a world file"},
      {"photo.jpg", "", 2, "photo.jpg: looks like a picture, not elevation: a JPEG file without a world file"},
      {"photo.tif", "", 2, "photo.tif: looks like a picture, not elevation: 3 bands of 8 bits without a georeference"},
      {"unplaced.png", "", 2, "unplaced.png: looks like a picture"},
      {"photo.png", "--allow-picture", 0, "photo.png: 40 x 30 samples"},
      {"photo.jpg", "--allow-picture", 0, "photo.jpg: 40 x 30 samples"},
      {"photo.tif", "--allow-picture", 0, "photo.tif: 40 x 30 samples"},
      {"placed.png", "", 0, "placed.png: 40 x 30 samples"},
      {"cone.tif", "", 0, "cone.tif: 21 x 21 samples"},
  };
  for (const auto& c : cases) {
    fs::remove_all(out);
    const ToolRun run = Import(dir / c.raster, c.options);
    EXPECT_EQ(run.status, c.status) << c.raster << " " << c.options << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.raster << " " << c.options << "\n" << run.output;
    if (c.status != 0) {
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
  }
}

// A listening socket of the test's own on loopback, never answering: the
// connections made to it wait in its queue, to be counted.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      throw std::runtime_error("no listening socket");
    }
    port_ = ntohs(at.sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x.tif"; }
  bool Connected() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(DemImport, TheNetworkIsNotReachedUnlessAllowed) {
  using namespace std::chrono_literals;
  constexpr auto kQuick = 10s;  // a refusal's limit; a request waits far longer for this server
  const Listener server;
  const std::string url = server.Url();
  std::ofstream(dir / "remote.vrt") << "<VRTDataset rasterXSize='21' rasterYSize='21'><VRTRasterBand "
                                       "dataType='Float32' band='1'><SimpleSource><SourceFilename>/vsicurl/"
                                    << url << "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                                    << "</VRTRasterBand></VRTDataset>\n";
  const struct {
    std::string dem, options, says;
  } cases[] = {
      {(dir / "remote.vrt").string(), "", "is a VRT"},
      {(dir / "remote.vrt").string(), "--allow-references",
       "/x.tif, which is on the network; --allow-network reads it"},
      {(dir / "remote.vrt").string(), "--allow-references-anywhere", "which is on the network"},
      {"/vsicurl/" + url, "", "which is read only with --allow-network"},
      {url, "", "which is read only with --allow-network"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = test::RunCommand("timeout 60 '" MAKE_TERRAIN_EXE "' --dem '" + c.dem + "' --out '" +
                                         out.string() + "' " + c.options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 2) << c.dem << " " << c.options << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.dem << " " << c.options << "\n" << run.output;
    EXPECT_LT(took, kQuick) << c.dem << " " << c.options;
    EXPECT_FALSE(server.Connected()) << c.dem << " " << c.options << ": the server was reached";
  }
  // The server hears a request that is allowed, so its silence above means something.
  test::RunCommand("timeout 3 '" MAKE_TERRAIN_EXE "' --dem '" + (dir / "remote.vrt").string() + "' --out '" +
                   out.string() + "' --allow-references --allow-network");
  EXPECT_TRUE(server.Connected()) << "the allowed request did not reach the server";
}

// What the report says, in the order a user reads it.
TEST_F(DemImport, ReportNamesTheSystemTheSharesAndTheHeightsInWordsFirst) {
  test::WriteRaster(Survey(), "GTiff", dir / "survey.tif");
  test::WriteRaster(test::SrtmTile(1201), "SRTMHGT", dir / "N46E007.hgt");
  test::Raster plain = test::Cone(101, 312, 1516);
  plain.transform.reset();
  plain.epsg = 0;
  test::WriteRaster(plain, "GTiff", dir / "plain.tif");
  const struct {
    const char* raster;
    const char* options;
    std::vector<std::string> lines;  // each found, in this order
  } cases[] = {
      {"survey.tif",
       "",
       {"  coordinate system: WGS 84 / UTM zone 32N (EPSG:32632), in metres\n",
        // 20 of 120 columns, 100 of 12000 samples, give or take the edges' resampling
        "  no data: 17.", " % of the area's samples; 0.8",
        " % in holes enclosed by data, filled by interpolation; the other 16.",
        " % reaching its edge: left as no data, grey, at the lowest height\n",
        "  heights resampled cubicspline: the area has more samples than the raster read\n",
        "  one step is 1.95 m of ground; the relief is 396 m, from 544 m to 940 m; sea level lies below the lowest "
        "ground\n",
        "  heightmap16.raw at true scale (exaggeration 1): one level is 0.097 m, the relief 4,059 levels; sample = 0.0 "
        "+ height / 0.097 m\n",
        "  heightmap.raw at exaggeration 0.06282, spread over the bytes (an exaggeration of 1 puts 4059.4 byte levels "
        "of relief into 255): one level is 1.551 m, the relief 255 levels; byte = -350.8 + height / 1.551 m, sea level "
        "below the range\n"}},
      {"survey.tif",
       "--fill-all",
       {"  no data: 17.", " % of the area's samples, all (--fill-all) filled by interpolation\n"}},
      {"N46E007.hgt",
       "",
       {"  coordinate system: WGS 84 (EPSG:4326), latitude and longitude on the datum WGS 1984; warped from degrees to "
        "an azimuthal equidistant projection centred on 46.5000 N, 7.5000 E\n",
        // the holes, and the slivers of the area beyond the tile's curved edges
        "  no data: 1.1 % of the area's samples; 0.1 % in holes enclosed by data, filled by interpolation; the other "
        "1.0 % reaching its edge"}},
      {"plain.tif",
       "--resampling nearest",  // the cone's point kept whole
       {"  no georeference: one sample of the raster is taken as one metre of ground\n",
        "  one step is 0.05 m of ground; the relief is 1,204 m, from 312 m to 1,516 m; sea level lies below the lowest "
        "ground\n",
        // far too tall for true scale: the largest exaggeration that fits
        "  heightmap16.raw at exaggeration 0.1488, the largest that fits (an exaggeration of 1 puts 440354.1 16-bit "
        "levels of relief into 65535): one level is 0.018 m, the relief 65,525 levels; sample = -49737.5 + height / "
        "0.018 m, sea level below the range\n",
        "  heightmap.raw at exaggeration 0.0005791, spread over the bytes (an exaggeration of 0.1488 puts 65524.7 byte "
        "levels of relief into 255): one level is 4.722 m, the relief 255 levels; byte = -66.1 + height / 4.722 m, "
        "sea level below the range\n"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(out);
    const ToolRun run = Import(dir / c.raster, c.options);
    ASSERT_EQ(run.status, 0) << c.raster << "\n" << run.output;
    std::size_t from = 0;
    for (const std::string& line : c.lines) {
      const std::size_t at = run.output.find(line, from);
      EXPECT_NE(at, std::string::npos) << c.raster << " " << c.options << ": '" << line << "' after " << from << "\n"
                                       << run.output;
      if (at != std::string::npos) from = at + line.size();
    }
    EXPECT_EQ(run.output.find("sea level is byte"), std::string::npos) << run.output;
  }
}

TEST_F(DemImport, BadInputsSayWhyWithStatusTwoAndWriteNothing) {
  const fs::path cone = dir / "cone.tif";
  test::WriteRaster(test::Cone(21, 0, 10), "GTiff", cone);
  std::ofstream(dir / "notes.tif") << "not a raster at all\n";
  test::Raster dot;
  dot.width = dot.height = 1;
  dot.value = [](int, int, int) { return 5; };
  test::WriteRaster(dot, "GTiff", dir / "dot.tif");
  test::Raster empty = test::Cone(20, 0, 10);
  empty.nodata = -9999;
  empty.value = [](int, int, int) { return -9999; };
  test::WriteRaster(empty, "GTiff", dir / "empty.tif");
  test::Raster allNan = test::Cone(20, 0, 10);
  allNan.value = [](int, int, int) { return std::numeric_limits<double>::quiet_NaN(); };
  test::WriteRaster(allNan, "GTiff", dir / "all-nan.tif");
  test::Raster complex = test::Cone(20, 0, 10);
  complex.type = GDT_CFloat32;
  test::WriteRaster(complex, "GTiff", dir / "complex.tif");
  test::Raster line = test::Cone(20, 0, 10);
  line.transform = std::array<double, 6>{400000, 30, 0, 5200000, 60, 0};  // every row on the first one
  test::WriteRaster(line, "GTiff", dir / "line.tif");
  test::WriteOneStripGeoTiff(dir / "one-strip.tif", 30000);  // 3.4 GB in one block
  std::ofstream(dir / "self.vrt")
      << "<VRTDataset rasterXSize='20' rasterYSize='20'><VRTRasterBand dataType='Float32' "
         "band='1'><SimpleSource><SourceFilename relativeToVRT='1'>self.vrt</SourceFilename>"
         "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n";
  std::ofstream(dir / "plain-file") << "x";

  const struct {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"--dem '" + (dir / "missing.tif").string() + "'", 2, "missing.tif: GDAL cannot open it: "},
      {"--dem '" + (dir / "notes.tif").string() + "'", 2, "notes.tif: GDAL cannot open it: "},
      {"--dem '" + cone.string() + "' --band 2", 2, "cone.tif: has no band 2 (it has 1)"},
      {"--dem '" + (dir / "dot.tif").string() + "'", 2, "dot.tif: is 1 x 1 samples"},
      {"--dem '" + (dir / "empty.tif").string() + "'", 2, "empty.tif: band 1 holds no data"},
      {"--dem '" + (dir / "all-nan.tif").string() + "'", 2,
       "all-nan.tif: band 1 holds no data: every sample is NaN or infinite"},
      {"--dem '" + (dir / "complex.tif").string() + "'", 2,
       "complex.tif: band 1 holds complex numbers (CFloat32), not heights"},
      {"--dem '" + (dir / "line.tif").string() + "'", 2, "puts the samples on a line or a point"},
      {"--dem '" + (dir / "one-strip.tif").string() + "'", 2,
       "one-strip.tif: it is stored in blocks of 30000 x 30000 samples"},
      {"--dem '" + (dir / "self.vrt").string() + "' --allow-references", 2, "self.vrt: GDAL cannot read it: Recursion"},
      {"--dem '" + cone.string() + "' --vertical-exaggeration 1000", 2, "at most"},
      {"--dem '" + cone.string() + "' --image '" + (dir / "notes.tif").string() + "'", 2,
       "notes.tif: GDAL cannot open it: "},
      {"--dem '" + cone.string() + "' --resampling sharpest", 2, "--resampling wants one of"},
      {"--crop", 2, "need --dem"},
      {"--fill-all", 2, "need --dem"},
      {"--height-unit m", 2, "need --dem"},
      {"--progress-lines", 2, "need --dem"},
      {"--dem '" + cone.string() + "' --height-unit furlongs", 2,
       "--height-unit wants m, metres, ft, feet or US survey feet, not 'furlongs'"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.arguments + " --out '" + out.string() + "'");
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1)
        << "one message, no GDAL noise: " << run.output;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
  // Output that cannot be written: status 1, no folder made.
  const ToolRun unwritable = Tool("--dem '" + cone.string() + "' --out '" + (dir / "plain-file" / "terrain").string() +
                                  "'");
  EXPECT_EQ(unwritable.status, 1) << unwritable.output;
  EXPECT_NE(unwritable.output.find("cannot create folder"), std::string::npos) << unwritable.output;
}

TEST_F(DemImport, ExistingFilesNeedForceAndAnExistingSkyIsKept) {
  const fs::path dem = dir / "cone.tif";
  test::WriteRaster(test::Cone(21, 0, 10), "GTiff", dem);
  fs::create_directories(out);
  std::ofstream(out / "sky.bmp") << "the user's sky";
  std::ofstream(out / "ba.jpg") << "the user's ground";
  ToolRun run = Import(dem);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("ba.jpg already exists; --force replaces it"), std::string::npos) << run.output;
  EXPECT_EQ(fs::file_size(out / "ba.jpg"), 17u);
  EXPECT_FALSE(fs::exists(out / "heightmap.raw"));

  run = Import(dem, "--force");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("sky.bmp kept"), std::string::npos) << run.output;
  EXPECT_EQ(fs::file_size(out / "sky.bmp"), 14u);
  EXPECT_GT(fs::file_size(out / "ba.jpg"), 1000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 5) << "no leftovers";
}

// placement.txt says where the heights lie, so it goes with them: written
// with a georeferenced raster's, removed with heights that lie nowhere (a
// raster without a georeference, a generated landscape).
TEST_F(DemImport, PlacementGoesWithTheHeightsItDescribes) {
  const fs::path cone = dir / "cone.tif", plain = dir / "plain.asc";
  test::WriteRaster(test::Cone(21, 0, 10), "GTiff", cone);
  test::Raster unplaced = test::Cone(21, 0, 10);
  unplaced.transform.reset();
  unplaced.epsg = 0;
  test::WriteRaster(unplaced, "GTiff", plain);
  const auto placement = [&] { return Placed(); };
  // Bilinear keeps the cone's own 0..10 m, which the byte scale below spans.
  ASSERT_EQ(Import(cone, "--resampling bilinear").status, 0);
  const auto placed = placement();
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->epsg, 32632);
  EXPECT_EQ(placed->crsName, "WGS 84 / UTM zone 32N");
  // 21 x 30 m over 1847 steps, north up; sample 1023 is the cone's centre.
  EXPECT_NEAR(placed->metresPerStep, 630.0 / Format::DrawnSide, 1e-9);
  EXPECT_NEAR(placed->columnStep[0], placed->metresPerStep, 1e-3);
  EXPECT_NEAR(-placed->rowStep[1], placed->metresPerStep, 1e-3);
  // The origin is sample 0's centre: its corner would be half a step off.
  const double tenthOfAStep = placed->metresPerStep / 10;
  EXPECT_NEAR(placed->origin[0] + 1023 * placed->columnStep[0], 400000 + 10.5 * 30, tenthOfAStep);
  EXPECT_NEAR(placed->origin[1] + 1023 * placed->rowStep[1], 5200000 - 10.5 * 30, tenthOfAStep);
  // 10 m over steps of 0.34 m: heightmap16.raw at true scale, sea level at
  // its sample 0; the bytes spread over 0..255.
  EXPECT_EQ(placed->exaggeration, 1);
  EXPECT_EQ(placed->seaLevelSample, 0);
  EXPECT_EQ(placed->area, (Format::SampleArea{100, 100, Format::DrawnSide, Format::DrawnSide}));
  EXPECT_NEAR(placed->metresPerByte, 10.0 / 255, 1e-9);
  EXPECT_NEAR(placed->seaLevelByte, 0, 1e-9);

  ASSERT_EQ(Import(plain, "--force").status, 0);
  EXPECT_FALSE(placement());
  ASSERT_EQ(Import(cone, "--force").status, 0);
  EXPECT_TRUE(placement());
  ASSERT_EQ(Tool("--out '" + out.string() + "' --force").status, 0);
  EXPECT_FALSE(placement());
  EXPECT_TRUE(fs::exists(out / "heightmap.raw"));
}

}  // namespace
