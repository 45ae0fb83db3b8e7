// bitmap_seeds.cpp - writes the crafted seeds of the bitmap fuzz target.
//
// Small BMP files at the edges the reader must judge: sizes whose pixel
// count overflows, negative and extreme heights, offsets past the end or
// inside the headers, longer info headers, palettes, other depths, and
// pictures cut short. Usage: bitmap_seeds FOLDER (the folder must exist).
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t HeadersEnd = 54;      // the file header (14 bytes) and the 40-byte info header
constexpr std::uint32_t MaxInfoSize = 124;    // the longest info header in use
constexpr std::uint32_t Absent = 0xFFFFFFFF;  // "no pixel bytes": a header alone
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

struct Seed {
  const char* name;
  std::int32_t width, height;
  std::int16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t infoSize = 40;   // declared; a size from 40 to 124 is also what the file holds
  std::uint32_t offBits = 0;     // 0: where the pixels start
  std::int32_t clrUsed = 0;      // declared palette entries; up to 256 of them are written
  std::uint32_t pixelBytes = 0;  // written after the headers; 0: as many as declared
  const char* magic = "BM";
};

std::int64_t Stride(std::int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> Build(const Seed& s) {
  const std::uint32_t infoSize = s.infoSize >= 40 && s.infoSize <= MaxInfoSize ? s.infoSize : 40;
  const std::uint32_t palette = 4 * static_cast<std::uint32_t>(s.clrUsed < 0 ? 0 : s.clrUsed > 256 ? 256 : s.clrUsed);
  const std::uint32_t start = 14 + infoSize + palette;
  std::uint64_t pixels = s.pixelBytes;
  if (pixels == 0) {
    const std::int64_t height = s.height < 0 ? -static_cast<std::int64_t>(s.height) : s.height;
    pixels = static_cast<std::uint64_t>(Stride(s.width, s.bitCount) * height);
  }
  if (s.pixelBytes == Absent) pixels = 0;
  std::vector<std::uint8_t> f(start + pixels);
  f[0] = static_cast<std::uint8_t>(s.magic[0]);
  f[1] = static_cast<std::uint8_t>(s.magic[1]);
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  Put32(f, 10, s.offBits != 0 ? s.offBits : start);
  Put32(f, 14, s.infoSize);
  Put32(f, 18, static_cast<std::uint32_t>(s.width));
  Put32(f, 22, static_cast<std::uint32_t>(s.height));
  Put16(f, 26, 1);
  Put16(f, 28, static_cast<std::uint16_t>(s.bitCount));
  Put32(f, 30, s.compression);
  Put32(f, 46, static_cast<std::uint32_t>(s.clrUsed));
  // A recognisable pattern, so a picture read from the wrong place shows.
  for (std::uint64_t i = 0; i < pixels; ++i) f[start + i] = static_cast<std::uint8_t>(i * 7 + 1);
  return f;
}

const Seed Seeds[] = {
    {"bottom-up-2x2.bmp", 2, 2},
    {"top-down-3x2.bmp", 3, -2},
    {"padded-5x1.bmp", 5, 1},
    {"one-pixel.bmp", 1, 1},
    {"one-row-top-down.bmp", 7, -1},
    {"offset-past-end.bmp", 2, 2, 24, 0, 40, 0x7FFFFFF0},
    {"offset-at-end.bmp", 2, 2, 24, 0, 40, HeadersEnd + 16},
    {"offset-inside-headers.bmp", 2, 2, 24, 0, 40, 10},
    {"offset-zero-after.bmp", 2, 2, 24, 0, 40, 200},
    {"info-header-124.bmp", 4, 3, 24, 0, 124},
    {"info-header-12.bmp", 2, 2, 24, 0, 12},
    {"info-header-huge.bmp", 2, 2, 24, 0, 0xFFFFFFF0},
    {"width-max.bmp", Int32Max, 1, 24, 0, 40, 0, 0, Absent},
    {"height-max.bmp", 1, Int32Max, 24, 0, 40, 0, 0, Absent},
    {"both-max.bmp", Int32Max, Int32Max, 24, 0, 40, 0, 0, Absent},
    {"stride-overflow.bmp", 0x55555556, 1, 24, 0, 40, 0, 0, Absent},
    {"product-overflow.bmp", 0x10000, 0x10000, 24, 0, 40, 0, 0, Absent},
    {"height-min.bmp", 1, Int32Min, 24, 0, 40, 0, 0, Absent},
    {"height-min-plus-one.bmp", 1, Int32Min + 1, 24, 0, 40, 0, 0, Absent},
    {"width-min.bmp", Int32Min, 1, 24, 0, 40, 0, 0, Absent},
    {"width-negative.bmp", -2, 2, 24, 0, 40, 0, 0, 16},
    {"width-zero.bmp", 0, 2, 24, 0, 40, 0, 0, 16},
    {"height-zero.bmp", 2, 0, 24, 0, 40, 0, 0, 16},
    {"side-at-limit.bmp", 16384, 1},
    {"side-past-limit.bmp", 16385, 1},  // complete: only the limit refuses them
    {"height-past-limit.bmp", 1, -16385},
    {"large-declared-tiny-file.bmp", 16384, 16384, 24, 0, 40, 0, 0, Absent},
    {"truncated-by-one.bmp", 4, 4, 24, 0, 40, 0, 0, 47},
    {"truncated-top-down.bmp", 4, -4, 24, 0, 40, 0, 0, 12},
    {"headers-only.bmp", 4, 4, 24, 0, 40, 0, 0, Absent},
    {"palette-8bit.bmp", 4, 2, 8, 0, 40, 0, 16},
    {"palette-negative.bmp", 4, 2, 8, 0, 40, 0, -1},
    {"palette-huge.bmp", 4, 2, 8, 0, 40, 0, 0x40000000, 8},
    {"depth-32.bmp", 2, 2, 32},
    {"depth-16.bmp", 2, 2, 16},
    {"depth-1.bmp", 9, 2, 1},
    {"depth-negative.bmp", 2, 2, -24, 0, 40, 0, 0, 16},
    {"compressed-rle8.bmp", 2, 2, 24, 1},
    {"compressed-bitfields.bmp", 2, 2, 24, 3},
    {"not-bm.bmp", 2, 2, 24, 0, 40, 0, 0, 0, "MB"},
};

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bitmap_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const Seed& seed : Seeds) {
    if (!Write(folder + "/" + seed.name, Build(seed))) {
      std::fprintf(stderr, "bitmap_seeds: cannot write %s/%s\n", folder.c_str(), seed.name);
      return 1;
    }
  }
  // Files shorter than the headers, down to nothing at all.
  const std::vector<std::uint8_t> whole = Build(Seeds[0]);
  for (const std::size_t size : {std::size_t{0}, std::size_t{2}, std::size_t{14}, std::size_t{53}}) {
    const std::string name = folder + "/short-" + std::to_string(size) + ".bmp";
    if (!Write(name, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)))) {
      std::fprintf(stderr, "bitmap_seeds: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
