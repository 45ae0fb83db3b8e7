// Loading the heightmap store from its raw file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "terrain/HeightMapStore.h"

namespace {

namespace fs = std::filesystem;

class HeightMapTest : public ::testing::Test {
 protected:
  test::TempFolder folder{"quarvel-heightmap"};
  const fs::path& dir = folder.dir;

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return folder.WriteFile(name, bytes);
  }

  // Byte k of the file is (k * 7 + k / 2048) mod 256: every row and column differ.
  static std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(k * 7 + k / 2048);
    return b;
  }

  // The heights read from `path`; a refusal fails the test, saying why.
  static Terrain::HeightGrid Read(const std::string& path) {
    std::string problem;
    std::optional<Terrain::HeightGrid> heights = Terrain::ReadHeightMap(path, problem);
    EXPECT_TRUE(heights) << path << ": " << problem;
    EXPECT_EQ(problem, "") << path;
    return heights ? std::move(*heights) : Terrain::HeightGrid{};
  }
  // Why `path` is refused, or "read".
  static std::string Refusal(const std::string& path) {
    std::string problem;
    return Terrain::ReadHeightMap(path, problem) ? std::string("read") : problem;
  }
};

TEST_F(HeightMapTest, EachByteLandsAtItsColumnAndRowLess98) {
  std::vector<std::uint8_t> bytes = Pattern(Terrain::MapBytes);
  bytes[0] = 0;
  bytes[1] = 98;
  bytes[2048] = 255;
  bytes[Terrain::MapBytes - 1] = 200;
  const Terrain::HeightGrid heights = Read(Write("map.raw", bytes));

  EXPECT_EQ(heights.at(0, 0), -98);
  EXPECT_EQ(heights.at(1, 0), 0);
  EXPECT_EQ(heights.at(0, 1), 157);
  EXPECT_EQ(heights.at(2047, 2047), 102);
  for (std::size_t k : {std::size_t{5}, std::size_t{2047}, std::size_t{2049}, std::size_t{3'000'001}}) {
    EXPECT_EQ(heights.at(static_cast<int>(k % 2048), static_cast<int>(k / 2048)), bytes[k] - 98) << "offset " << k;
  }
}

TEST_F(HeightMapTest, HeightScaleIsTheSampleOver20) {
  EXPECT_EQ(Terrain::HeightScale(-98), -4.9f);
  EXPECT_EQ(Terrain::HeightScale(0), 0.0f);
  EXPECT_EQ(Terrain::HeightScale(157), 7.85f);
  EXPECT_EQ(Terrain::HeightScale(-1), -0.05f);
  EXPECT_EQ(Terrain::HeightScale(20), 1.0f);
}

TEST_F(HeightMapTest, ALongerFileLoadsAsItsFirstGrid) {
  std::vector<std::uint8_t> bytes = Pattern(Terrain::MapBytes + 5000);
  EXPECT_EQ(Read(Write("long.raw", bytes)).at(2047, 2047), bytes[Terrain::MapBytes - 1] - 98);
}

TEST_F(HeightMapTest, AShortFileIsRefusedNamingBothSizes) {
  EXPECT_EQ(Refusal(Write("short.raw", Pattern(1000))),
            "is 1000 bytes long; a heightmap has 4194304 bytes (2048 x 2048)");
}

// A folder, a FIFO or a device named like the heightmap is refused before it
// is opened (a FIFO nobody writes would block the open for good), and each
// refusal says what the file is.
TEST_F(HeightMapTest, WhatCannotBeReadIsRefusedSayingWhy) {
  const std::string fifo = (dir / "fifo.raw").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string secret = Write("secret.raw", Pattern(Terrain::MapBytes));
  fs::permissions(secret, fs::perms::none);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  const struct {
    std::string path, problem;
    bool asUser;  // read as a user who may not read `secret`
  } cases[] = {
      {(dir / "missing.raw").string(), "does not exist", false},
      {dir.string(), "is a directory", false},
      {fifo, "is not a regular file (it is a FIFO)", false},
      {"/dev/zero", "is not a regular file (it is a character device)", false},
      {Write("empty.raw", {}), "is 0 bytes long; a heightmap has 4194304 bytes (2048 x 2048)", false},
      {secret, "cannot be opened: Permission denied", true},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> said = test::RunInChild([&] {
      if (c.asUser && !test::BecomeUnprivileged()) return std::string("cannot give up root");
      return Refusal(c.path);
    });
    EXPECT_EQ(said, c.problem) << c.path;
  }
}

// A folder's heights come from heightmap16.raw when it is there, exactly
// 8,388,608 bytes, low byte first; anything else in its place is refused,
// naming it; without it heightmap.raw is read.
TEST_F(HeightMapTest, TheSixteenBitFileIsReadInPlaceOfTheBytesWhenPresent) {
  const std::string bytes = Write("heightmap.raw", std::vector<std::uint8_t>(Terrain::MapBytes, 100));
  std::vector<std::uint8_t> wide(2 * Terrain::MapBytes, 0);
  wide[0] = 0x34, wide[1] = 0x12;                    // sample 0 is 0x1234
  wide[2 * 2048] = 0xFE, wide[2 * 2048 + 1] = 0xFF;  // (0, 1) is -2
  wide[2 * Terrain::MapBytes - 1] = 0x80;            // the last is -32768
  const std::string good = Write("good16.raw", wide);
  const std::string fifo = (dir / "fifo16.raw").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  wide.pop_back();
  const std::string cut = Write("cut16.raw", wide);
  const struct {
    std::string wide, used, problem;
    std::int16_t first;
  } cases[] = {
      {good, good, "", 0x1234},
      {cut, cut,
       "is 8388607 bytes long; a 16-bit heightmap has exactly 8388608 bytes (2048 x 2048, two bytes a sample)", 0},
      {fifo, fifo, "is not a regular file (it is a FIFO)", 0},
      {(dir / "absent16.raw").string(), bytes, "", 2},
  };
  for (const auto& c : cases) {
    std::string used, problem;
    const std::optional<Terrain::HeightGrid> heights = Terrain::ReadFolderHeights(bytes, c.wide, used, problem);
    EXPECT_EQ(used, c.used) << c.wide;
    EXPECT_EQ(problem, c.problem) << c.wide;
    EXPECT_EQ(heights.has_value(), c.problem.empty()) << c.wide;
    if (!heights) continue;
    EXPECT_EQ(heights->at(0, 0), c.first) << c.wide;
    if (c.wide == good) {
      EXPECT_EQ(heights->at(0, 1), -2);
      EXPECT_EQ(heights->at(2047, 2047), -32768);
      EXPECT_EQ(heights->at(5, 5), 0);
    }
  }
  // heightmap.raw is needed beside it all the same.
  std::string used, problem;
  EXPECT_FALSE(Terrain::ReadFolderHeights((dir / "none.raw").string(), good, used, problem));
  EXPECT_EQ(used, (dir / "none.raw").string());
  EXPECT_EQ(problem, "does not exist");
}

}  // namespace
