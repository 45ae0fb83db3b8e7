// The sky's BMP reader, without GL: the pictures it reads, and the files it
// refuses, each with its reason, before it has allocated for their pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "image/BitmapFile.h"

namespace {

namespace fs = std::filesystem;

const std::string Bmps = std::string(QUARVEL_TESTDATA) + "/bmpsuite/";
constexpr std::int32_t GLSide = 16384;  // the largest side of a common GL
constexpr std::int32_t AnySide = std::numeric_limits<std::int32_t>::max();

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Colour at (x, y) from the top-left, as 0xRRGGBB.
std::uint32_t Rgb(const Image::Picture& b, int x, int y) {
  const std::uint8_t* p = b.rows.data() + (b.height - 1 - y) * ((3 * b.width + 3) / 4 * 4) + 3 * x;
  return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
// The headers of a 24-bit picture of `width` x `height` whose pixels follow at
// byte 54, and `pixelBytes` bytes 1, 2, 3, ... after them.
std::vector<std::uint8_t> Bmp(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
  std::vector<std::uint8_t> f(54 + pixelBytes, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<std::uint32_t>(width));
  Put32(f, 22, static_cast<std::uint32_t>(height));
  f[26] = 1;
  f[28] = 24;
  for (std::size_t i = 0; i < pixelBytes; ++i) f[54 + i] = static_cast<std::uint8_t>(i + 1);
  return f;
}

// Pictures written to a folder of the test's own, read as the loader reads them.
class BitmapFileTest : public ::testing::Test {
 protected:
  test::TempFolder folder{"quarvel-bitmap"};
  const fs::path& dir = folder.dir;

  std::string Write(const std::vector<std::uint8_t>& bytes, const std::string& name = "sky.bmp") {
    return folder.WriteFile(name, bytes);
  }
  // The answer for `bytes` as a file: "" when read, else the reason.
  std::string Refusal(const std::vector<std::uint8_t>& bytes, std::int32_t maxSide = GLSide) {
    Image::Picture b;
    std::string error;
    if (Image::ReadBitmapFile(Write(bytes), maxSide, b, error)) return "";
    EXPECT_FALSE(error.empty());
    return error;
  }
};

TEST_F(BitmapFileTest, Uncompressed24BitFilesGiveTheirPixelsWhereverTheyStart) {
  Image::Picture reference;
  std::string error;
  ASSERT_TRUE(Image::ReadBitmapFile(Bmps + "g/rgb24.bmp", GLSide, reference, error)) << error;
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
    Image::Picture b;
    ASSERT_TRUE(Image::ReadBitmapFile(Bmps + file, GLSide, b, error)) << file << ": " << error;
    EXPECT_EQ(b.width, 127) << file;
    EXPECT_EQ(b.height, 64) << file;
    EXPECT_EQ(b.rows, reference.rows) << file;
  }
}

// Every file of the suite, good, questionable or bad: a clean answer, never a
// read outside the file (the sanitizer build runs this too).
TEST_F(BitmapFileTest, NoFileOfTheSuiteCrashesOrReadsOutOfBounds) {
  int loaded = 0, refused = 0;
  for (const char* kind : {"g", "q", "b"}) {
    for (const auto& entry : fs::directory_iterator(Bmps + kind)) {
      Image::Picture b;
      std::string error;
      if (Image::ReadBitmapFile(entry.path().string(), GLSide, b, error)) {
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

TEST_F(BitmapFileTest, RefusesWhatItCannotReadWithAReason) {
  const std::vector<std::uint8_t> good = ReadFile(Bmps + "g/rgb24.bmp");
  ASSERT_EQ(good.size(), 24630u);
  struct Case {
    const char* what;
    void (*change)(std::vector<std::uint8_t>&);
    const char* reason;
  } cases[] = {
      {"empty", [](auto& f) { f.clear(); }, "is 0 bytes long, shorter than a BMP's headers (54 bytes)"},
      {"cut inside the headers", [](auto& f) { f.resize(30); },
       "is 30 bytes long, shorter than a BMP's headers (54 bytes)"},
      {"headers only", [](auto& f) { f.resize(54); }, "has its pixels at offset 54, past its end at byte 54"},
      {"cut inside the pixels", [](auto& f) { f.resize(24629); },
       "is truncated: its 127 x 64 pixels need 24576 bytes from offset 54, the file has 24575"},
      {"taller than the file", [](auto& f) { Put32(f, 22, 65); },
       "is truncated: its 127 x 65 pixels need 24960 bytes from offset 54, the file has 24576"},
      {"8 bits per pixel", [](auto& f) { f[28] = 8; }, "has 8 bits per pixel; only 24-bit pictures are read"},
      {"32 bits per pixel", [](auto& f) { f[28] = 32; }, "has 32 bits per pixel; only 24-bit pictures are read"},
      {"RLE compression", [](auto& f) { Put32(f, 30, 1); }, "is compressed; only uncompressed pictures are read"},
      {"not a BMP", [](auto& f) { f[0] = 'X'; }, "is not a BMP picture (it does not start with \"BM\")"},
      {"a 12-byte header", [](auto& f) { Put32(f, 14, 12); }, "has an info header of 12 bytes; 40 or more are needed"},
      {"a header of a size no BMP has", [](auto& f) { Put32(f, 14, 16); },
       "is a BMP with an info header of 16 bytes, which is not read"},
      {"two colour planes", [](auto& f) { f[26] = 2; }, "has 2 colour planes; a BMP has 1"},
      {"an info header longer than the file", [](auto& f) { Put32(f, 14, 0xFFFFFFFF); },
       "has an info header of 4294967295 bytes, past its end at byte 24630"},
      // The pixel offset must lie past the headers and inside the file.
      {"pixels inside the file header", [](auto& f) { Put32(f, 10, 1); },
       "has its pixels at offset 1, inside its 54 bytes of headers"},
      {"pixels inside the info header", [](auto& f) { Put32(f, 10, 53); },
       "has its pixels at offset 53, inside its 54 bytes of headers"},
      {"pixels at the end of the file", [](auto& f) { Put32(f, 10, 24630); },
       "has its pixels at offset 24630, past its end at byte 24630"},
      {"pixels far past the end", [](auto& f) { Put32(f, 10, 0xFFFFFFF0); },
       "has its pixels at offset 4294967280, past its end at byte 24630"},
      {"pixels one byte late", [](auto& f) { Put32(f, 10, 55); },
       "is truncated: its 127 x 64 pixels need 24576 bytes from offset 55, the file has 24575"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> f = good;
    c.change(f);
    EXPECT_EQ(Refusal(f), c.reason) << c.what;
  }
}

// Sizes from the header are checked before anything is multiplied, so no
// product wraps (3 x width in 32 bits, stride x height in 64 bits) into a
// small buffer, and a negative size never passes as a small one.
TEST_F(BitmapFileTest, HostileSizesAreRefusedWithTheirReason) {
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t width, height, maxSide;
    const char* reason;
  } cases[] = {
      {Max, Max, GLSide, "is 2147483647 x 2147483647 pixels; this OpenGL takes at most 16384 x 16384"},
      {Max, -Max, GLSide, "is 2147483647 x 2147483647 pixels; this OpenGL takes at most 16384 x 16384"},
      {Max, Max, AnySide, "declares 2147483647 x 2147483647 pixels, more than a picture can hold"},  // past 2^63
      {Max, -Max, AnySide, "declares 2147483647 x 2147483647 pixels, more than a picture can hold"},
      {1, Max, AnySide, "declares 1 x 2147483647 pixels, more than a picture can hold"},
      {Max, 1, AnySide, "declares 2147483647 x 1 pixels, more than a picture can hold"},
      {1431655766, 1, AnySide, "declares 1431655766 x 1 pixels, more than a picture can hold"},  // 3 x w wraps to 2
      {65536, 65536, AnySide, "declares 65536 x 65536 pixels, more than a picture can hold"},    // past 2^32
      {16384, 43691, AnySide, "declares 16384 x 43691 pixels, more than a picture can hold"},    // 2^31 + 16384
      {16384, 43690, AnySide,
       "is truncated: its 16384 x 43690 pixels need 2147450880 bytes from offset 54, "
       "the file has 4"},
      {Min, 1, AnySide, "has a size of -2147483648 x 1 pixels"},
      {1, Min, AnySide, "has a size of 1 x -2147483648 pixels"},
      {Min, Min, AnySide, "has a size of -2147483648 x -2147483648 pixels"},
      {-Max, 1, AnySide, "has a size of -2147483647 x 1 pixels"},
      {0, 64, AnySide, "has a size of 0 x 64 pixels"},
      {127, 0, AnySide, "has a size of 127 x 0 pixels"},
      {16385, 1, GLSide, "is 16385 x 1 pixels; this OpenGL takes at most 16384 x 16384"},
      {1, -16385, GLSide, "is 1 x 16385 pixels; this OpenGL takes at most 16384 x 16384"},
      {16384, -1, GLSide, "is truncated: its 16384 x 1 pixels need 49152 bytes from offset 54, the file has 4"},
      {1, 1, 0, "is 1 x 1 pixels; this OpenGL takes at most 0 x 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(Bmp(c.width, c.height, 4), c.maxSide), c.reason)
        << c.width << " x " << c.height << " within " << c.maxSide;
  }
}

TEST_F(BitmapFileTest, AZeroPixelOffsetMeansRightAfterTheHeaders) {
  // rgb24prof's pixels follow its 124-byte info header directly.
  for (const char* file : {"g/rgb24.bmp", "q/rgb24prof.bmp"}) {
    Image::Picture reference, b;
    std::string error;
    ASSERT_TRUE(Image::ReadBitmapFile(Bmps + file, GLSide, reference, error)) << file << ": " << error;
    std::vector<std::uint8_t> f = ReadFile(Bmps + file);
    Put32(f, 10, 0);
    ASSERT_TRUE(Image::ReadBitmapFile(Write(f), GLSide, b, error)) << file << ": " << error;
    EXPECT_EQ(b.rows, reference.rows) << file;
  }
}

TEST_F(BitmapFileTest, TopDownPicturesAreReadUpright) {
  std::vector<std::uint8_t> f = ReadFile(Bmps + "g/rgb24.bmp");
  Image::Picture reference, flipped;
  std::string error;
  ASSERT_TRUE(Image::ReadBitmapFile(Bmps + "g/rgb24.bmp", GLSide, reference, error));
  // Store the rows top first and say so with a negative height.
  std::vector<std::uint8_t> rows(f.begin() + 54, f.end());
  for (int y = 0; y < 64; ++y) std::copy_n(rows.begin() + (63 - y) * 384, 384, f.begin() + 54 + y * 384);
  Put32(f, 22, static_cast<std::uint32_t>(-64));
  ASSERT_TRUE(Image::ReadBitmapFile(Write(f), GLSide, flipped, error)) << error;
  EXPECT_EQ(flipped.height, 64);
  EXPECT_EQ(flipped.rows, reference.rows);
}

TEST_F(BitmapFileTest, RowsOfFivePixelsArePaddedToSixteenBytes) {
  // A 5 x 2 picture: each row 15 bytes of pixels and one of padding.
  Image::Picture b;
  std::string error;
  ASSERT_TRUE(Image::ReadBitmapFile(Write(Bmp(5, 2, 32)), GLSide, b, error)) << error;
  EXPECT_EQ(b.rows.size(), 32u);
  EXPECT_EQ(b.rows[16], 17);  // the second row starts at byte 16, not 15
  // A file that holds the pixels without the last row's padding does not hold the picture.
  EXPECT_EQ(Refusal(Bmp(5, 2, 31)), "is truncated: its 5 x 2 pixels need 32 bytes from offset 54, the file has 31");
}

TEST_F(BitmapFileTest, AnythingButARegularFileIsRefusedUnopened) {
  const std::string fifo = (dir / "fifo.bmp").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, reason;
  } cases[] = {
      {(dir / "missing.bmp").string(), "does not exist"},
      {dir.string(), "is a directory"},
      {fifo, "is not a regular file (it is a FIFO)"},  // nobody writes: an open that waits never returns
      {"/dev/zero", "is not a regular file (it is a character device)"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> said = test::RunInChild([&] {
      Image::Picture b;
      std::string error;
      return Image::ReadBitmapFile(c.path, GLSide, b, error) ? std::string("read") : error;
    });
    EXPECT_EQ(said, c.reason) << c.path;
  }
}

// A header is all it takes to declare gigabytes: the reader may read and
// allocate what the picture needs, never what the file or the header claims.
TEST_F(BitmapFileTest, OnlyTheDeclaredPixelsAreReadAndOnlyOnceTheFileHoldsThem) {
  constexpr std::uint64_t Gigabyte = std::uint64_t{1} << 30;
  // What the child itself reads (its /proc files) and allocates besides.
  constexpr std::uint64_t ReadSlack = 64u << 10, MemorySlack = 16u << 20;
  const std::uint64_t hugeDeclared = static_cast<std::uint64_t>(Image::RowStride(GLSide)) * GLSide;  // 768 MB
  struct Case {
    const char* what;
    std::int32_t width, height;
    std::uint64_t fileSize;
    const char* reason;  // "" when it is read
  } cases[] = {
      {"a 4 x 2 picture in a sparse 3 GB file", 4, 2, 3 * Gigabyte, ""},
      {"16384 x 16384 declared in a 1 MB file", GLSide, GLSide, 1u << 20,
       "is truncated: its 16384 x 16384 pixels need 805306368 bytes from offset 54, the file has 1048522"},
      {"16384 x 16384 declared in a sparse 512 MB file", GLSide, GLSide, Gigabyte / 2,
       "is truncated: its 16384 x 16384 pixels need 805306368 bytes from offset 54, the file has 536870858"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(Bmp(c.width, c.height, 24));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.fileSize)), 0);
    const std::optional<test::Cost> cost = test::MeasureInChild([&] {
      Image::Picture b;
      std::string error;
      if (!Image::ReadBitmapFile(path, GLSide, b, error)) return error;
      return std::string(b.rows.size() == 24 && b.rows[0] == 1 && b.rows[23] == 24 ? "" : "wrong pixels");
    });
    ASSERT_TRUE(cost) << c.what;
    EXPECT_EQ(cost->said, c.reason) << c.what;
    EXPECT_LT(cost->bytesRead, 54 + 24 + ReadSlack) << c.what;
    EXPECT_LT(cost->peakGrowthBytes, MemorySlack) << c.what << " (" << hugeDeclared << " bytes declared)";
  }
}

}  // namespace
