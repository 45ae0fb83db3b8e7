// The terrain mesh's vertex stream and the BMP reader, without GL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FakePanel.h"
#include "terrain/Terrain.h"

namespace {

using Math3D::Vec3;
using Terrain::MeshVertex;

// --- vertex stream ---

class VertexStreamTest : public ::testing::Test {
 protected:
  static void Fill(int (*height)(int c, int r)) {
    for (int r = 0; r < Terrain::MapSize; ++r)
      for (int c = 0; c < Terrain::MapSize; ++c) Terrain::HeightAt(c, r) = static_cast<std::int16_t>(height(c, r));
  }
  static int Crafted(int c, int r) { return (c * 7 + r * 13 + (c * r) % 31) % 256 - 98; }
};

TEST_F(VertexStreamTest, FirstAndLastVerticesAndSize) {
  Fill(Crafted);
  const std::vector<MeshVertex> stream = Terrain::VertexStream();
  ASSERT_EQ(stream.size(), 1'707'552u);

  const MeshVertex& first = stream.front();
  EXPECT_EQ(first.normal, Math3D::SurfaceNormal(Terrain::GridPoint(100, 100), Terrain::GridPoint(100, 102),
                                                Terrain::GridPoint(102, 102)));
  EXPECT_EQ(first.s, 0.048828125f);
  EXPECT_EQ(first.t, 0.951171875f);
  EXPECT_EQ(first.position, (Vec3{-923, Terrain::HeightScale(Terrain::HeightAt(100, 100)), -923}));

  const MeshVertex& last = stream.back();  // vertex B of column 1946 in strip 1946
  EXPECT_EQ(last.s, 0.9501953125f);
  EXPECT_EQ(last.t, 0.048828125f);
  EXPECT_EQ(last.position, (Vec3{923, Terrain::HeightScale(Terrain::HeightAt(1946, 1948)), 925}));
}

// The normals are computed once per grid point and reused; every vertex must
// still carry exactly what its own SurfaceNormal call gives.
TEST_F(VertexStreamTest, EveryNormalIsThatGridPointsOwnAndStripsMeetWithoutSeams) {
  Fill(Crafted);
  const std::vector<MeshVertex> stream = Terrain::VertexStream();
  for (int i = 0; i < Terrain::StripCount; ++i) {
    const int r = Terrain::FirstStrip + 2 * i;
    const MeshVertex* strip = stream.data() + static_cast<std::size_t>(i) * Terrain::StripVertices;
    for (int k = 0; k < Terrain::StripCount; ++k) {
      const int c = Terrain::FirstStrip + 2 * k;
      for (int side = 0; side < 2; ++side) {
        const int row = r + 2 * side;
        const Vec3 want = Math3D::SurfaceNormal(Terrain::GridPoint(c, row), Terrain::GridPoint(c, row + 2),
                                                Terrain::GridPoint(c + 2, row + 2));
        ASSERT_EQ(strip[2 * k + side].normal, want) << "strip " << r << " column " << c << " side " << side;
      }
      if (i + 1 < Terrain::StripCount) {
        const MeshVertex& b = strip[2 * k + 1];
        const MeshVertex& nextA = strip[Terrain::StripVertices + 2 * k];
        ASSERT_EQ(b.position, nextA.position) << "strip " << r << " column " << c;
        ASSERT_EQ(b.normal, nextA.normal);
        ASSERT_EQ(b.s, nextA.s);
        ASSERT_EQ(b.t, nextA.t);
      }
    }
  }
}

TEST_F(VertexStreamTest, ALevelMapIsLitFromStraightAbove) {
  Fill([](int, int) { return 17; });
  const std::vector<MeshVertex> stream = Terrain::VertexStream();
  for (std::size_t i = 0; i < stream.size(); i += 997) EXPECT_EQ(stream[i].normal, (Vec3{0, 1, 0})) << i;
  EXPECT_EQ(stream.back().normal, (Vec3{0, 1, 0}));
}

TEST_F(VertexStreamTest, QuadsWindCounterClockwiseSeenFromAbove) {
  Fill(Crafted);
  const std::vector<MeshVertex> stream = Terrain::VertexStream();
  // A quad of a strip: A and B of column c, then B and A of column c + 2.
  const Vec3 a0 = stream[0].position, b0 = stream[1].position, b1 = stream[3].position;
  const float crossY = (b0.z - a0.z) * (b1.x - a0.x) - (b0.x - a0.x) * (b1.z - a0.z);
  EXPECT_GT(crossY, 0) << "front faces must point up";
}

// --- BMP reader ---

const std::string Bmps = std::string(QUARVEL_TESTDATA) + "/bmpsuite/";

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Colour at (x, y) from the top-left, as 0xRRGGBB.
std::uint32_t Rgb(const Terrain::Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.rows.data() + (b.height - 1 - y) * ((3 * b.width + 3) / 4 * 4) + 3 * x;
  return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

TEST(ParseBitmap, Uncompressed24BitFilesGiveTheirPixelsWhereverTheyStart) {
  Terrain::Bitmap reference;
  std::string error;
  ASSERT_TRUE(Terrain::ParseBitmap(ReadFile(Bmps + "g/rgb24.bmp"), reference, error)) << error;
  ASSERT_EQ(reference.width, 127);
  ASSERT_EQ(reference.height, 64);
  ASSERT_EQ(reference.rows.size(), 384u * 64);
  EXPECT_EQ(Rgb(reference, 0, 0), 0xff0000u);
  EXPECT_EQ(Rgb(reference, 126, 0), 0x9f9fbdu);
  EXPECT_EQ(Rgb(reference, 0, 63), 0x000000u);
  EXPECT_EQ(Rgb(reference, 126, 63), 0x60607eu);
  EXPECT_EQ(Rgb(reference, 63, 32), 0xffffffu);

  // A palette or a longer header before the pixels: bfOffBits finds them.
  for (const char* file : {"g/rgb24pal.bmp", "q/rgb24largepal.bmp", "q/rgb24prof.bmp", "q/rgb24lprof.bmp"}) {
    Terrain::Bitmap b;
    ASSERT_TRUE(Terrain::ParseBitmap(ReadFile(Bmps + file), b, error)) << file << ": " << error;
    EXPECT_EQ(b.width, 127) << file;
    EXPECT_EQ(b.height, 64) << file;
    EXPECT_EQ(b.rows, reference.rows) << file;
  }
}

// Every file of the suite, good, questionable or bad: a clean answer, never a
// read outside the file (the sanitizer build runs this too).
TEST(ParseBitmap, NoFileOfTheSuiteCrashesOrReadsOutOfBounds) {
  int loaded = 0, refused = 0;
  for (const char* folder : {"g", "q", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Bmps + folder)) {
      const std::vector<std::uint8_t> file = ReadFile(entry.path().string());
      Terrain::Bitmap b;
      std::string error;
      if (Terrain::ParseBitmap(file, b, error)) {
        ++loaded;
        EXPECT_EQ(b.rows.size(), static_cast<std::size_t>((3 * b.width + 3) / 4 * 4) * b.height) << entry.path();
      } else {
        ++refused;
        EXPECT_FALSE(error.empty()) << entry.path();
      }
    }
  }
  EXPECT_EQ(loaded, 6);  // rgb24, rgb24pal, and the four 24-bit files of q/ (prof2 swaps its channels)
  EXPECT_GT(refused, 80);
}

TEST(ParseBitmap, RefusesWhatItCannotReadWithAReason) {
  const std::vector<std::uint8_t> good = ReadFile(Bmps + "g/rgb24.bmp");
  ASSERT_EQ(good.size(), 24630u);
  struct Case {
    const char* what;
    void (*change)(std::vector<std::uint8_t>&);
    const char* reason;
  } cases[] = {
      {"cut inside the headers", [](auto& f) { f.resize(30); }, "shorter than"},
      {"cut inside the pixels", [](auto& f) { f.resize(24629); }, "truncated"},
      {"width 0", [](auto& f) { Put32(f, 18, 0); }, "size"},
      {"negative width", [](auto& f) { Put32(f, 18, static_cast<std::uint32_t>(-127)); }, "size"},
      {"height 0", [](auto& f) { Put32(f, 22, 0); }, "size"},
      {"pixel array past 32 bits", [](auto& f) { Put32(f, 18, 3'000'000); Put32(f, 22, 2'000'000); }, "more than"},
      {"taller than the file", [](auto& f) { Put32(f, 22, 65); }, "truncated"},
      {"8 bits per pixel", [](auto& f) { f[28] = 8; }, "bits per pixel"},
      {"32 bits per pixel", [](auto& f) { f[28] = 32; }, "bits per pixel"},
      {"RLE compression", [](auto& f) { Put32(f, 30, 1); }, "compressed"},
      {"not a BMP", [](auto& f) { f[0] = 'X'; }, "not a BMP"},
      {"a 12-byte header", [](auto& f) { Put32(f, 14, 12); }, "info header"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> f = good;
    c.change(f);
    Terrain::Bitmap b;
    std::string error;
    EXPECT_FALSE(Terrain::ParseBitmap(f, b, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ParseBitmap, ABadPixelOffsetFallsBackToRightAfterTheHeaders) {
  const std::vector<std::uint8_t> good = ReadFile(Bmps + "g/rgb24.bmp");
  Terrain::Bitmap reference, b;
  std::string error;
  ASSERT_TRUE(Terrain::ParseBitmap(good, reference, error));
  for (std::uint32_t offset : {0u, 20u, 53u, 24630u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> f = good;
    Put32(f, 10, offset);
    ASSERT_TRUE(Terrain::ParseBitmap(f, b, error)) << offset << ": " << error;
    EXPECT_EQ(b.rows, reference.rows) << offset;
  }
}

TEST(ParseBitmap, TopDownPicturesAreReadUpright) {
  std::vector<std::uint8_t> f = ReadFile(Bmps + "g/rgb24.bmp");
  Terrain::Bitmap reference, flipped;
  std::string error;
  ASSERT_TRUE(Terrain::ParseBitmap(f, reference, error));
  // Store the rows top first and say so with a negative height.
  std::vector<std::uint8_t> rows(f.begin() + 54, f.end());
  for (int y = 0; y < 64; ++y) std::copy_n(rows.begin() + (63 - y) * 384, 384, f.begin() + 54 + y * 384);
  Put32(f, 22, static_cast<std::uint32_t>(-64));
  ASSERT_TRUE(Terrain::ParseBitmap(f, flipped, error)) << error;
  EXPECT_EQ(flipped.height, 64);
  EXPECT_EQ(flipped.rows, reference.rows);
}

TEST(ParseBitmap, RowsOfFivePixelsArePaddedToSixteenBytes) {
  // A 5 x 2 picture written by hand: each row 15 bytes of pixels and one of padding.
  std::vector<std::uint8_t> f(54 + 32, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, 86);
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, 5);
  Put32(f, 22, 2);
  f[26] = 1;
  f[28] = 24;
  for (int i = 0; i < 32; ++i) f[54 + i] = static_cast<std::uint8_t>(i + 1);
  Terrain::Bitmap b;
  std::string error;
  ASSERT_TRUE(Terrain::ParseBitmap(f, b, error)) << error;
  EXPECT_EQ(b.rows.size(), 32u);
  EXPECT_EQ(b.rows[16], 17);  // the second row starts at byte 16, not 15
}

}  // namespace
