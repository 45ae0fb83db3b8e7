// PictureFiles.h - small PNG, GIF and BMP files written byte by byte, with
// exactly the structure a test asks for: PNG of any colour type, depth and
// interlacing (deflate in stored blocks), GIF of LZW codes without
// compression, BMP headers before any pixel bytes. The tests of the picture
// decoder and the seeds of its fuzz target are made with these.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

using Bytes = std::string;

inline void Be32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b += static_cast<char>(v >> s);
}
inline void Le16(Bytes& b, std::uint32_t v) {
  b += static_cast<char>(v);
  b += static_cast<char>(v >> 8);
}
inline void Le32(Bytes& b, std::uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// --- PNG ---

inline std::uint32_t Crc32(const Bytes& b) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char ch : b) {
    crc ^= static_cast<std::uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A chunk with its length and checksum; `length` in place of the data's, if given.
inline Bytes PngChunk(const char* type, const Bytes& data, std::int64_t length = -1) {
  Bytes c;
  Be32(c, static_cast<std::uint32_t>(length < 0 ? static_cast<std::int64_t>(data.size()) : length));
  const Bytes typed = type + data;
  c += typed;
  Be32(c, Crc32(typed));
  return c;
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline Bytes StoredZlib(const Bytes& raw) {
  Bytes z = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z += static_cast<char>(at + n == raw.size() ? 1 : 0);
    Le16(z, static_cast<std::uint32_t>(n));
    Le16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const char ch : raw) {
    a = (a + static_cast<std::uint8_t>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, b << 16 | a);
  return z;
}

struct PngSpec {
  std::uint32_t width = 1, height = 1;
  int depth = 8, colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
  // Sample `channel` of pixel (x, y), below 2^depth.
  std::function<std::uint32_t(std::uint32_t x, std::uint32_t y, int channel)> sample = [](auto, auto, int) {
    return 0u;
  };
  Bytes beforeData;  // chunks between the header and the pixels (PLTE, tRNS, text, ...)
};

inline int PngChannels(int colourType) {
  constexpr std::array<int, 7> Channels = {1, 0, 3, 1, 2, 0, 4};
  return Channels[static_cast<std::size_t>(colourType)];
}

// The filtered rows (filter byte 0, then the samples packed high bits
// first), pass by pass when interlaced.
inline Bytes PngRows(const PngSpec& s) {
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  static constexpr Pass Whole[] = {{0, 0, 1, 1}};
  static constexpr Pass Adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const int channels = PngChannels(s.colourType);
  Bytes rows;
  const Pass* passes = s.interlaced ? Adam7 : Whole;
  const int count = s.interlaced ? 7 : 1;
  for (int i = 0; i < count; ++i) {
    const Pass& p = passes[i];
    if (s.width <= p.x0 || s.height <= p.y0) continue;
    for (std::uint32_t y = p.y0; y < s.height; y += p.dy) {
      rows += '\0';
      std::uint32_t acc = 0;
      int bits = 0;
      for (std::uint32_t x = p.x0; x < s.width; x += p.dx) {
        for (int c = 0; c < channels; ++c) {
          acc = acc << s.depth | s.sample(x, y, c);
          bits += s.depth;
          while (bits >= 8) {
            rows += static_cast<char>(acc >> (bits - 8));
            bits -= 8;
          }
        }
      }
      if (bits > 0) rows += static_cast<char>(acc << (8 - bits));
    }
  }
  return rows;
}

inline Bytes Png(const PngSpec& s) {
  Bytes header;
  Be32(header, s.width);
  Be32(header, s.height);
  header += static_cast<char>(s.depth);
  header += static_cast<char>(s.colourType);
  header += Bytes(2, '\0');  // deflate, adaptive filters
  header += static_cast<char>(s.interlaced ? 1 : 0);
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + s.beforeData + PngChunk("IDAT", StoredZlib(PngRows(s))) +
         PngChunk("IEND", "");
}

// --- GIF ---

struct GifSpec {
  std::uint32_t width = 1, height = 1;
  std::uint32_t screenWidth = 0, screenHeight = 0;  // 0: the picture's
  bool interlaced = false;                          // rows written in the four passes' order
  std::function<std::uint8_t(std::uint32_t x, std::uint32_t y)> index = [](auto, auto) { return std::uint8_t{0}; };
  std::function<std::array<std::uint8_t, 3>(int index)> colour = [](int i) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 128};
  };
};

// A GIF of one image with a table of 256 colours. Its LZW codes are 9 bits
// and each pixel's own, with a clear code before the table grows to 10-bit
// codes: no compression, as the simplest encoders write it.
inline Bytes Gif(const GifSpec& s) {
  Bytes g = "GIF89a";
  Le16(g, s.screenWidth != 0 ? s.screenWidth : s.width);
  Le16(g, s.screenHeight != 0 ? s.screenHeight : s.height);
  g += "\xF7";  // a global table of 256 colours
  g += Bytes(2, '\0');
  for (int i = 0; i < 256; ++i) {
    for (const std::uint8_t v : s.colour(i)) g += static_cast<char>(v);
  }
  g += ',';
  Le16(g, 0);
  Le16(g, 0);
  Le16(g, s.width);
  Le16(g, s.height);
  g += static_cast<char>(s.interlaced ? 0x40 : 0);
  g += '\x08';  // 8-bit pixels, 9-bit codes
  constexpr std::uint32_t Clear = 256, End = 257, CodesPerClear = 254;
  Bytes data;
  std::uint32_t acc = 0, codes = 0;
  int bits = 0;
  const auto put = [&](std::uint32_t code) {
    acc |= code << bits;
    for (bits += 9; bits >= 8; bits -= 8, acc >>= 8) data += static_cast<char>(acc & 0xFF);
  };
  std::vector<std::uint32_t> order;
  for (std::uint32_t y = 0; y < s.height; ++y) order.push_back(y);
  if (s.interlaced) {
    order.clear();
    for (const auto& [start, step] : {std::pair{0u, 8u}, {4u, 8u}, {2u, 4u}, {1u, 2u}}) {
      for (std::uint32_t y = start; y < s.height; y += step) order.push_back(y);
    }
  }
  for (const std::uint32_t y : order) {
    for (std::uint32_t x = 0; x < s.width; ++x) {
      if (codes++ % CodesPerClear == 0) put(Clear);
      put(s.index(x, y));
    }
  }
  put(End);
  if (bits > 0) data += static_cast<char>(acc & 0xFF);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const Bytes block = data.substr(at, 255);
    g += static_cast<char>(block.size());
    g += block;
  }
  g += '\0';
  g += ';';
  return g;
}

// --- BMP ---

// The file header and a 40-byte info header, a palette of `colours` grey
// entries, then `pixels` as they are.
inline Bytes Bmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, std::uint32_t colours,
                 const Bytes& pixels) {
  const std::uint32_t start = 14 + 40 + 4 * colours;
  Bytes b = "BM";
  Le32(b, start + static_cast<std::uint32_t>(pixels.size()));
  Le32(b, 0);
  Le32(b, start);
  Le32(b, 40);
  Le32(b, static_cast<std::uint32_t>(width));
  Le32(b, static_cast<std::uint32_t>(height));
  Le16(b, 1);
  Le16(b, static_cast<std::uint32_t>(bits));
  Le32(b, compression);
  Le32(b, static_cast<std::uint32_t>(pixels.size()));
  Le32(b, 2835);
  Le32(b, 2835);
  Le32(b, colours);
  Le32(b, 0);
  for (std::uint32_t i = 0; i < colours; ++i) {
    const auto v = static_cast<char>(i * 255 / std::max(colours - 1, 1u));
    b += {v, v, v, '\0'};
  }
  return b + pixels;
}

}  // namespace test
