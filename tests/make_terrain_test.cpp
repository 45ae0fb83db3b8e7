// The default data tool: the heightmap, the ground picture and the sky it writes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ToolRun.h"
#include "format/DataFormat.h"
#include "import/DataFolder.h"
#include "import/GroundPicture.h"
#include "import/Landscape.h"
#include "import/SkyPicture.h"

namespace {

namespace fs = std::filesystem;
using namespace maketerrain;

// Casting the first factor makes the whole product a std::size_t, so it can be compared with
// vector and file sizes without a signed mismatch. It counts samples, and at one byte a sample
// that is also the length of heightmap.raw.
constexpr std::size_t kMapBytes = static_cast<std::size_t>(Format::GridSide) * Format::GridSide;

// The default seed's landscape, made once per test process: growing it is
// the slow part.
class DefaultLandscape : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite and the matching teardown once
  // after the last. land_ is therefore valid inside the tests but null or dangling outside them.
  // The tests share it, which is why bytes() hands it out as const.
  static void SetUpTestSuite() { land_ = new Landscape(MakeLandscape(kDefaultSeed)); }
  static void TearDownTestSuite() { delete land_; }
  static const std::vector<std::uint8_t>& bytes() { return land_->bytes; }
  // Samples lie row by row, so the index is row * GridSide + column. There is no range check, so
  // both arguments must be from 0 to GridSide - 1. The int result lets callers subtract two
  // heights and get a negative number.
  static int HeightByte(int column, int row) {
    return land_->bytes[static_cast<std::size_t>(row) * Format::GridSide + column];
  }

 private:
  static inline Landscape* land_ = nullptr;
};

// --- heightmap ---

TEST(DataFiles, SameSeedGivesTheSameBytesInEveryFile) {
  // Two complete runs in one process, so state left over from the first run would show up as
  // differing bytes in the second. An empty error string means success; only the first run's is
  // asserted, since the comparisons below then hold the second to the same contents.
  const DataFiles first = MakeDataFiles(kDefaultSeed), again = MakeDataFiles(kDefaultSeed);
  ASSERT_TRUE(first.error.empty()) << first.error;
  EXPECT_EQ(first.heightmap.size(), kMapBytes);
  EXPECT_TRUE(again.heightmap == first.heightmap);
  EXPECT_TRUE(again.ground == first.ground);
  EXPECT_TRUE(again.sky == first.sky);
}

TEST_F(DefaultLandscape, AnotherSeedGivesAnotherLandscape) {
  const Landscape other = MakeLandscape(kDefaultSeed + 6);
  ASSERT_EQ(other.bytes.size(), kMapBytes);
  std::size_t farApart = 0;
  // Both bytes are promoted to int before the subtraction, so the difference keeps its sign until
  // std::abs. The comparison adds 0 or 1: heights 100 and 117 count as far apart, 100 and 116 do
  // not.
  for (std::size_t i = 0; i < kMapBytes; ++i) farApart += std::abs(other.bytes[i] - bytes()[i]) > 16;
  EXPECT_GT(farApart, kMapBytes / 3) << "seed changes only a few heights";
}

TEST_F(DefaultLandscape, HeightmapFillsTheByteRangeWithSomeWater) {
  // This has to be an ASSERT: with no samples the histogram would be all zeros and the two scans
  // for the lowest and highest used byte would run off its ends.
  ASSERT_EQ(bytes().size(), kMapBytes);
  std::array<std::size_t, 256> histogram{};
  for (std::uint8_t b : bytes()) ++histogram[b];
  int lowest = 0, highest = 255, used = 0;
  while (histogram[lowest] == 0) ++lowest;
  while (histogram[highest] == 0) --highest;
  // Counts the distinct byte values that occur, however often each one does. At least 240 of the
  // 256 must be used, so a map stretched from a few coarse levels fails even if it reaches both
  // ends.
  for (std::size_t count : histogram) used += count > 0;
  EXPECT_LE(lowest, 5);
  EXPECT_GE(highest, 250);
  EXPECT_GE(used, 240);
  // Every 32-byte band from the lowlands to the heights holds real ground,
  // not just a few outliers.
  for (int band = 32; band < 224; band += 32) {
    // The bands start at 32, 64, 96, 128, 160 and 192, the last ending at byte 223. Each must hold
    // more than one percent of all samples; the outermost 32 values at either end are left to the
    // checks above.
    std::size_t inBand = 0;
    for (int b = band; b < band + 32; ++b) inBand += histogram[b];
    EXPECT_GT(inBand, kMapBytes / 100) << "band " << band;
  }
  std::size_t wet = 0;
  // A byte counts as wet when it is strictly below kWaterLine, so a sample exactly on the line is
  // dry. The water line must not exceed 256, or the loop would index past the histogram.
  for (int b = 0; static_cast<float>(b) < kWaterLine; ++b) wet += histogram[b];
  // The multiplication comes before the division so that integer rounding costs less than one
  // sample. Water must cover more than 3 and less than 25 percent of the map.
  EXPECT_GT(wet, kMapBytes * 3 / 100);
  EXPECT_LT(wet, kMapBytes * 25 / 100);
}

TEST_F(DefaultLandscape, TheStartingViewHasReliefAndWater) {
  // The viewer starts over column/row 1023 looking towards lower rows.
  int lowest = 255, highest = 0;
  // The window spans 524 rows ending at the starting row and 651 columns, 323 to the left of
  // column 1023 and 327 to the right. lowest and highest start at opposite extremes, so the first
  // sample read sets both.
  for (int row = 500; row <= 1023; ++row) {
    for (int column = 700; column <= 1350; ++column) {
      lowest = std::min(lowest, HeightByte(column, row));
      highest = std::max(highest, HeightByte(column, row));
    }
  }
  EXPECT_LT(lowest, kWaterLine);
  EXPECT_GT(highest - lowest, 120);
}

// --- ground picture ---

struct Mean {
  // The fields hold running sums while Add is being called and averages only in the copy that Done
  // returns. Brightness on a Mean that has not been through Done gives a value that grows with the
  // number of pixels.
  double r = 0, g = 0, b = 0;
  int n = 0;
  void Add(QRgb c) {
    r += qRed(c);
    g += qGreen(c);
    b += qBlue(c);
    ++n;
  }
  // The count is carried over, so callers can still check how many pixels went in after averaging.
  // With no pixels the result is all zeros instead of a division by zero.
  Mean Done() const { return n ? Mean{r / n, g / n, b / n, n} : Mean{}; }
  // A plain average of the three channels, not weighted for how bright each looks to the eye.
  double Brightness() const { return (r + g + b) / 3; }
};

TEST(DataFiles, GroundPictureDecodesAndItsColoursFollowTheHeights) {
  const DataFiles files = MakeDataFiles(kDefaultSeed);
  // Decoding the encoded bytes tests what a reader of the file would get, including JPEG loss.
  // That is why the colour checks further down compare band averages with margins and not exact
  // pixels.
  const QImage ground = QImage::fromData(
      QByteArray(reinterpret_cast<const char*>(files.ground.data()), static_cast<qsizetype>(files.ground.size())),
      "JPG");
  ASSERT_FALSE(ground.isNull());
  ASSERT_EQ(ground.width(), Format::GridSide);
  ASSERT_EQ(ground.height(), Format::GridSide);
  // 4u << 20 is 4,194,304 bytes, an upper limit of 4 MiB on the encoded picture.
  EXPECT_LT(files.ground.size(), 4u << 20);
  auto heightByte = [&](int column, int row) {
    return files.heightmap[static_cast<std::size_t>(row) * Format::GridSide + column];
  };

  // Mean colour in height bands, taken over pixel (column, row).
  struct Band {
    const char* name;
    // The range is half open: from belongs to the band and to does not, so the tops need 256 to
    // include byte 255. Heights between the bands, such as those within about 15 of the water
    // line, are counted nowhere, which keeps shore colours out of the water average.
    int from, to;
    Mean mean;
  };
  std::array<Band, 3> bands{{{"deep water", 0, static_cast<int>(kWaterLine) - 15, {}},
                             {"middle ground", 120, 170, {}},
                             {"tops", 240, 256, {}}}};
  // Every third column of every third row is enough for the averages and reads about a ninth of
  // the pixels. Height and colour are taken at the same column and row, so a picture turned
  // against the heightmap would mix the bands.
  for (int row = 0; row < Format::GridSide; row += 3) {
    for (int column = 0; column < Format::GridSide; column += 3) {
      const int h = heightByte(column, row);
      for (Band& band : bands) {
        if (h >= band.from && h < band.to) band.mean.Add(ground.pixel(column, row));
      }
    }
  }
  for (Band& band : bands) {
    // The sums are replaced by averages here, before the references below are read. The check
    // after it keeps a nearly empty band from passing or failing on a handful of pixels.
    band.mean = band.mean.Done();
    ASSERT_GT(band.mean.n, 100) << band.name;
  }
  const Mean& water = bands[0].mean;
  const Mean& middle = bands[1].mean;
  const Mean& tops = bands[2].mean;
  EXPECT_GT(water.b, water.r + 30) << "deep water is blue";
  EXPECT_LT(water.Brightness(), middle.Brightness());
  EXPECT_GT(middle.g, middle.b + 15) << "the middle heights are mostly green";
  EXPECT_GT(tops.Brightness(), middle.Brightness() + 40) << "the tops are light";
  EXPECT_LT(std::abs(tops.b - tops.r), 25.0) << "the tops are grey rock or snow, not green";
}

// Synthetic grounds: level land at a height with one feature on it.
Landscape Level(int size, float height) {
  // The parentheses select the vector constructor taking a count and a value, giving size * size
  // equal heights. The tests then overwrite land.height directly, so they rely on PaintGround
  // taking its heights from that field.
  return LandscapeFromHeights(std::vector<float>(static_cast<std::size_t>(size) * size, height), size);
}

TEST(GroundPicture, PixelXYShowsColumnXRowY) {
  // Water in a wide strip at the top left (low rows, low columns); a
  // transposed or flipped picture puts it elsewhere.
  Landscape land = Level(256, 160);
  for (int row = 0; row < 64; ++row) {
    for (int column = 0; column < 160; ++column) land.height[static_cast<std::size_t>(row) * 256 + column] = 20;
  }
  const QImage picture = PaintGround(land, 3);
  ASSERT_EQ(picture.size(), QSize(256, 256));
  // The first pixel lies in the water. Each of the others would be water under one particular
  // mistake: (30, 120) if the picture were transposed, (220, 30) if mirrored left to right, since
  // 255 - 220 = 35 is inside the strip, and (120, 220) if flipped top to bottom.
  const struct {
    int x, y;
    bool water;
  } cases[] = {{120, 30, true}, {30, 120, false}, {220, 30, false}, {120, 220, false}};
  for (const auto& c : cases) {
    const QRgb p = picture.pixel(c.x, c.y);
    // Comparing two booleans lets one line check both directions: water must be clearly bluer than
    // red, and land must not be.
    EXPECT_EQ(qBlue(p) > qRed(p) + 30, c.water) << "pixel " << c.x << ", " << c.y;
  }
}

TEST(GroundPicture, SlopesFacingTheLightAreBrighterThanTheOthers) {
  // Planes rising one byte a sample, a twentieth of a unit: nearly flat at
  // true scale, so the baked shading has to exaggerate to set them apart.
  // All pass through the same height at the centre, where they get the same
  // colour, so only the light differs there. Light comes from the top left.
  const int size = 64, centre = 32;
  auto brightnessFacing = [&](float dx, float dy) {  // the way the slope faces
    Landscape land = Level(size, 0);
    for (int row = 0; row < size; ++row) {
      for (int column = 0; column < size; ++column) {
        // The minus sign makes the ground fall in the direction it faces, and 0.7071 scales the
        // diagonal (dx, dy) to unit length. Facing (-1, -1), the top left corner is 150 - 0.7071 *
        // 64, about 105, and the bottom right about 194. All four planes stay well inside the byte
        // range, so nothing is clipped.
        land.height[static_cast<std::size_t>(row) * size + column] =
            150 - 0.7071f * (dx * static_cast<float>(column - centre) + dy * static_cast<float>(row - centre));
      }
    }
    const QImage picture = PaintGround(land, 3);
    Mean m;
    // One pixel is enough because the centre is where all the planes have height 150; Mean serves
    // only for its brightness formula here.
    m.Add(picture.pixel(centre, centre));
    return m.Done().Brightness();
  };
  // Rows grow downwards, so north is negative dy and west is negative dx.
  const double northWest = brightnessFacing(-1, -1), southEast = brightnessFacing(1, 1);
  const double northEast = brightnessFacing(1, -1), southWest = brightnessFacing(-1, 1);
  EXPECT_GT(northWest, southEast * 1.5);
  EXPECT_GT(northWest, northEast + 10);
  EXPECT_LT(southEast, northEast - 10);
  EXPECT_NEAR(northEast, southWest, 3) << "flanks across the light get the same light";
}

// --- sky ---

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // Goes from the last byte to the first, so the lowest byte ends up lowest. The bytes 0x13, 0x0B,
  // 0, 0 give 0, 0, 0x0B and then 0x0B13, which is 2835. The caller must make sure at + bytes lies
  // within the vector, and more than four bytes would not fit the result.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

const std::vector<std::uint8_t>& DefaultSkyBmp() {
  // Painted and encoded on the first call and kept until the process ends, so the sky tests share
  // one copy and may hold pointers into it.
  static const std::vector<std::uint8_t> bmp = EncodeBmp24(PaintSky(kDefaultSeed));
  return bmp;
}

TEST(SkyBmp, HeaderIsTheUncompressed24BitLayout) {
  const std::vector<std::uint8_t>& bmp = DefaultSkyBmp();
  // The fields read below reach up to byte 53, so a shorter file has to stop the test here.
  ASSERT_GE(bmp.size(), 54u);
  const std::uint32_t width = Le(bmp, 18, 4), height = Le(bmp, 22, 4);
  // Rounds a row up to a multiple of four: 1024 pixels take 3072 bytes and need no padding, while
  // 5 pixels take 15 and become 16.
  const std::uint32_t rowBytes = (3 * width + 3) / 4 * 4;
  const struct {
    const char* field;
    std::size_t offset;
    int bytes;
    std::uint32_t expected;
  } fields[] = {
      {"bfType", 0, 2, 'B' | ('M' << 8)},
      {"bfSize", 2, 4, static_cast<std::uint32_t>(bmp.size())},
      {"bfReserved1", 6, 2, 0},
      {"bfReserved2", 8, 2, 0},
      {"bfOffBits", 10, 4, 54},
      {"biSize", 14, 4, 40},
      {"biPlanes", 26, 2, 1},
      {"biBitCount", 28, 2, 24},
      {"biCompression", 30, 4, 0},
      {"biSizeImage", 34, 4, rowBytes * height},
      {"biXPelsPerMeter", 38, 4, 2835},
      {"biYPelsPerMeter", 42, 4, 2835},
      {"biClrUsed", 46, 4, 0},
      {"biClrImportant", 50, 4, 0},
  };
  for (const auto& f : fields) EXPECT_EQ(Le(bmp, f.offset, f.bytes), f.expected) << f.field;
  EXPECT_EQ(width, 1024u);
  EXPECT_EQ(height, 512u);
  EXPECT_EQ(bmp.size(), 54 + rowBytes * height);
}

TEST(SkyBmp, RowsGoBottomUpInBlueGreenRedPaddedToFourBytes) {
  QImage picture(5, 2, QImage::Format_RGB888);
  // Each value tells where it belongs: the hundreds give the row, the tens the channel and the
  // units the column. Any swap of rows, channels or pixels therefore changes the expected bytes.
  // The width of 5 forces one padding byte a row, which the default sky never has.
  for (int x = 0; x < 5; ++x) {
    picture.setPixel(x, 0, qRgb(10 + x, 20 + x, 30 + x));  // top row
    picture.setPixel(x, 1, qRgb(110 + x, 120 + x, 130 + x));
  }
  const std::vector<std::uint8_t> bmp = EncodeBmp24(picture);
  ASSERT_EQ(bmp.size(), 54u + 2 * 16);
  EXPECT_EQ(Le(bmp, 34, 4), 32u);
  const std::vector<std::uint8_t> pixels(bmp.begin() + 54, bmp.end());
  const std::vector<std::uint8_t> expected = {
      130, 120, 110, 131, 121, 111, 132, 122, 112, 133, 123, 113, 134, 124, 114, 0,  // bottom row first
      30,  20,  10,  31,  21,  11,  32,  22,  12,  33,  23,  13,  34,  24,  14,  0,
  };
  EXPECT_EQ(pixels, expected);
}

// The sky as the file stores it: row 0 is the bottom of the picture (nadir).
struct SkyFile {
  // Only a view: pixels points into the vector given to ReadSky, which must outlive it and stay
  // unchanged.
  int width, height;
  const std::uint8_t* pixels;
  std::size_t rowBytes;
  std::array<int, 3> Rgb(int x, int rowFromBottom) const {
    const std::uint8_t* p = pixels + rowBytes * rowFromBottom + 3 * x;
    // The file stores blue, green, red, so the order is reversed to return red first.
    return {p[2], p[1], p[0]};
  }
};

SkyFile ReadSky(const std::vector<std::uint8_t>& bmp) {
  // The row length depends on the width just read, so it is filled in by the next statement. The
  // header is not validated here, and the vector must hold at least the 54 header bytes.
  SkyFile sky{static_cast<int>(Le(bmp, 18, 4)), static_cast<int>(Le(bmp, 22, 4)), bmp.data() + 54, 0};
  sky.rowBytes = (3 * static_cast<std::size_t>(sky.width) + 3) / 4 * 4;
  return sky;
}

TEST(Sky, WrapsAroundWithoutASeam) {
  const SkyFile sky = ReadSky(DefaultSkyBmp());
  double seam = 0, inside = 0;
  int worst = 0;
  for (int row = 0; row < sky.height; ++row) {
    const auto left = sky.Rgb(0, row), right = sky.Rgb(sky.width - 1, row);
    // Two neighbouring columns in the middle give the measure of how much the sky normally changes
    // from one column to the next, against which the step from the last column to the first is
    // judged.
    const auto a = sky.Rgb(sky.width / 2, row), b = sky.Rgb(sky.width / 2 + 1, row);
    for (int k = 0; k < 3; ++k) {
      seam += std::abs(left[k] - right[k]);
      inside += std::abs(a[k] - b[k]);
      worst = std::max(worst, std::abs(left[k] - right[k]));
    }
  }
  // Across the edges the picture changes no more than between any two
  // neighbouring columns.
  EXPECT_LE(seam, 2 * inside + 3 * sky.height * 0.5);
  // The sum above allows half a level of slack per channel and row, 768 in all for 512 rows, which
  // could hide a short but visible break. This limits the step at any single place.
  EXPECT_LE(worst, 12);
}

TEST(Sky, BlueOverheadPaleAtTheHorizonHazyBelow) {
  const SkyFile sky = ReadSky(DefaultSkyBmp());
  auto rowMean = [&](int rowFromBottom) {
    std::array<double, 3> m{};
    for (int x = 0; x < sky.width; ++x) {
      const auto c = sky.Rgb(x, rowFromBottom);
      // Dividing each term by the width as it is added leaves the finished average in m, with no
      // second pass.
      for (int k = 0; k < 3; ++k) m[k] += c[k] / static_cast<double>(sky.width);
    }
    return m;
  };
  // Rows count from the bottom, so with 512 rows these are row 511 at the top, row 258 just above
  // the middle, and row 128 halfway down the lower half.
  const auto zenith = rowMean(sky.height - 1);
  const auto horizon = rowMean(sky.height / 2 + 2);
  const auto below = rowMean(sky.height / 4);
  EXPECT_GT(zenith[2] - zenith[0], horizon[2] - horizon[0] + 40) << "the top is bluer than the horizon";
  EXPECT_GT(zenith[2], zenith[0] + 80);
  EXPECT_GT(horizon[0] + horizon[1] + horizon[2], zenith[0] + zenith[1] + zenith[2]) << "the horizon is paler";
  // 0.6 * 255 is 153, so each channel must lie between 138 and 168, which also keeps the three
  // close enough together to look grey.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(below[k], 0.6 * 255, 15) << "below the horizon: fog-grey haze";
}

// --- the tool ---

class ToolFolder : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    // Ids are reused, so a folder left by a crashed run is removed first; removing one that does
    // not exist is not an error.
    dir = fs::temp_directory_path() / ("quarvel-make-terrain-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the tool; its exit status and what it printed on either stream.
  static std::pair<int, std::string> Run(const std::string& arguments) {
    test::ToolRun run = test::RunMakeTerrain(arguments);
    return {run.status, std::move(run.output)};
  }
};

// The 16-bit heights are the bytes less 98, low byte first, so the default
// landscape draws the same from either file.
TEST_F(ToolFolder, WritesTheFourFilesIntoANewFolder) {
  // Neither deep nor terrain exists yet, so the tool has to create the parent folder as well.
  const fs::path out = dir / "deep" / "terrain";
  const auto [status, output] = Run("--seed 7 --out '" + out.string() + "'");
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(fs::file_size(out / "heightmap.raw"), kMapBytes);
  EXPECT_GT(fs::file_size(out / "ba.jpg"), 100000u);
  EXPECT_EQ(fs::file_size(out / "sky.bmp"), 54u + 1024 * 3 * 512);
  std::ifstream raw(out / "heightmap.raw", std::ios::binary);
  // Stream buffer iterators copy every byte, where formatted reading would skip those that look
  // like white space.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(raw), {}};
  EXPECT_TRUE(bytes == MakeLandscape(7).bytes);
  std::ifstream wideFile(out / "heightmap16.raw", std::ios::binary);
  const std::vector<std::uint8_t> wide{std::istreambuf_iterator<char>(wideFile), {}};
  ASSERT_EQ(wide.size(), 2 * kMapBytes);
  std::size_t differ = 0;
  for (std::size_t k = 0; k < kMapBytes; ++k) {
    // Joins the two bytes as an unsigned value and then reinterprets it as signed. A height byte
    // of 0 is stored as 0x9E, 0xFF, which joins to 0xFF9E and reads as -98.
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(wide[2 * k] | wide[2 * k + 1] << 8));
    // Mismatches are counted so that a wrong offset or byte order gives one failure with a number,
    // not one for each sample.
    differ += sample != bytes[k] - 98;
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4) << "no leftovers";
}

// Without --force only the files the folder lacks are written, in one go,
// and the user's other files stay; the build's step does the same.
TEST_F(ToolFolder, WritesWhatTheFolderLacksUnlessForced) {
  const fs::path out = dir / "terrain";
  fs::create_directories(out);
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // tool runs. Its 14 characters are what the size check below recognises as the untouched file.
  std::ofstream(out / "sky.bmp") << "the user's sky";
  std::ofstream(out / "notes.txt") << "the user's notes";
  auto [status, output] = Run("--out '" + out.string() + "'");
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("wrote " + out.string() + ": heightmap.raw, ba.jpg (sky.bmp kept)"), std::string::npos)
      << output;
  EXPECT_EQ(fs::file_size(out / "sky.bmp"), 14u);
  EXPECT_EQ(fs::file_size(out / "heightmap.raw"), kMapBytes);

  std::tie(status, output) = Run("--out '" + out.string() + "' --seed 3");
  // With nothing left to write the tool reports status 2, so a seed that would have had no effect
  // is not mistaken for success.
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find("has heightmap.raw, ba.jpg and sky.bmp already; --force replaces them"), std::string::npos)
      << output;

  std::tie(status, output) = Run("--out '" + out.string() + "' --seed 3 --force");
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(fs::file_size(out / "sky.bmp"), 54u + 1024 * 3 * 512);
  std::ifstream raw(out / "heightmap.raw", std::ios::binary);
  // Comparing with seed 3 proves the old heightmap was replaced, as the first run used the default
  // seed.
  EXPECT_TRUE(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(raw), {}) == MakeLandscape(3).bytes);

  // The build's step: ba.jpg alone is missing, and only it is written.
  fs::remove(out / "ba.jpg");
  // Read before the build step runs; an unchanged time afterwards shows that the heightmap was not
  // even rewritten with equal contents.
  const auto heightmapWritten = fs::last_write_time(out / "heightmap.raw");
  // The macros must expand to string literals, since they are joined to their neighbours at
  // compile time. CMake needs the -D definitions ahead of -P for the script to see them.
  const test::ToolRun built = test::RunCommand("'" CMAKE_EXE "' -DTOOL='" MAKE_TERRAIN_EXE "' -DOUT='" + out.string() +
                                               "' -P '" ENSURE_TERRAIN_SCRIPT "'");
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_NE(built.output.find("Wrote the default ba.jpg into"), std::string::npos) << built.output;
  EXPECT_GT(fs::file_size(out / "ba.jpg"), 100000u);
  EXPECT_EQ(fs::last_write_time(out / "heightmap.raw"), heightmapWritten);
  // The fifth entry is notes.txt, which has also survived the forced run. The next check looks one
  // level up, where a temporary folder left beside the output would be found.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 5) << "no leftovers";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "none beside it";
}

TEST_F(ToolFolder, OptionsAndFailures) {
  // Both obstacles are of the wrong kind, a file in place of a folder and the reverse, and do not
  // depend on permissions, so the failures also occur when the tests run as root.
  std::ofstream(dir / "plain-file") << "x";
  fs::create_directories(dir / "locked");
  fs::create_directories(dir / "locked" / "ba.jpg");  // a folder where a file must go
  // Status 2 goes with arguments the tool rejects and 1 with output it cannot create or write.
  // says is only a part of the expected output, so the surrounding wording may change.
  const struct {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"--help", 0, "usage: make_terrain"},
      {"--help", 0, "(default: cubicspline where the area has more samples than the\n"},
      {"--help", 0, "  --fill-all     fill all samples without data, the nodata reaching the\n"},
      {"--seed", 2, "--seed needs a value"},
      {"--seed 12x", 2, "12x"},
      {"--seed -1", 2, "-1"},
      {"--colour red", 2, "unknown option '--colour'"},
      {"--out '" + (dir / "plain-file" / "terrain").string() + "'", 1,
       "cannot create folder " + (dir / "plain-file" / "terrain").string()},
      {"--out '" + (dir / "locked").string() + "'", 1, "cannot write " + (dir / "locked" / "ba.jpg").string()},
  };
  for (const auto& c : cases) {
    const auto [status, output] = Run(c.arguments);
    // These are EXPECTs, so one failing case does not keep the remaining ones from running, and
    // the arguments in the message tell which case it was.
    EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << "\n" << output;
  }
}

}  // namespace
