// PictureLayout.cpp - the structural walks of JPEG, PNG, GIF and BMP files,
// and the fewest bytes each format codes a picture of a given size in.
#include "PictureLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "BmpHeader.h"
#include "base/Files.h"

namespace Image {
namespace {

constexpr std::size_t WindowBytes = 1 << 16;

// JPEG: the fewest bits a Huffman-coded JPEG spends on an 8 x 8 block of a
// component. In a sequential scan a block's DC difference takes a code of at
// least one bit and its AC coefficients at least one more (the end-of-block
// code). A progressive JPEG codes each block's DC difference in its first DC
// scan, in at least one bit, while one end-of-band run of an AC scan may
// stand for 32767 blocks: so only sequential and first DC scans are counted.
constexpr std::int64_t SequentialBlockBits = 2, ProgressiveBlockBits = 1;
constexpr int JpegMaxComponents = 10, JpegMaxSampling = 4;  // the decoder's own limits
constexpr int JpegBlockSide = 8;
// Every scan is a pass over all the blocks of its components, however few
// bytes it has (an end-of-band run stands for 32767 blocks), so the scans'
// number bounds the decoding time, not the file's size. libjpeg's own
// progressions pass over a block at most 6 times; more than 32 passes on
// average is no encoder's.
constexpr std::int64_t JpegMostPasses = 32;

// PNG: deflate codes at most 258 bytes in 2 bits (a length code and a
// distance code of one bit each), so a byte of compressed data stands for
// at most 1032 bytes of filtered rows.
constexpr std::int64_t DeflateMostPerByte = 1032;

// GIF: an LZW code of w bits stands for at most 2^w pixels (a table entry
// is an earlier one and one pixel more, and the table has 2^w entries while
// codes have w bits), and codes have at most 12 bits: at best 4096 pixels
// take 12 bits.
constexpr std::int64_t LzwMostPixels = 4096, LzwMostBits = 12;

// BMP: a run-length coded run is two bytes for at most 255 pixels. A
// picture that leaves pixels out (a jump, or an end before the last row)
// leaves them undefined, which a ground picture may not have.
constexpr std::int64_t RunBytes = 2, RunMostPixels = 255;

// The file through a window of its bytes, so that a walk costs the same
// memory whatever the file's size.
class Bytes {
 public:
  explicit Bytes(const Files::RegularFile& file) : file_(file), size_(file.size()) {}

  std::uint64_t size() const { return size_; }
  // Whether the `count` bytes from `at` are in the file.
  bool has(std::uint64_t at, std::uint64_t count) const { return at <= size_ && count <= size_ - at; }
  // The byte at `at`; -1 past the end, or when the file cannot be read.
  int at(std::uint64_t at) {
    if (at >= size_ || !problem_.empty()) return -1;
    if ((at < start_ || at - start_ >= window_.size()) && !Load(at)) return -1;
    return window_[at - start_];
  }
  // Where the first byte `value` at or after `from` is; size() when none is.
  std::uint64_t find(std::uint64_t from, std::uint8_t value) {
    while (at(from) >= 0) {
      const std::uint8_t* base = window_.data() + (from - start_);
      const std::size_t left = window_.size() - (from - start_);
      if (const void* hit = std::memchr(base, value, left)) {
        return from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - base);
      }
      from += left;
    }
    return size_;
  }
  // Multi-byte numbers; the caller has checked has().
  std::uint32_t be16(std::uint64_t at) { return Byte(at) << 8 | Byte(at + 1); }
  std::uint32_t be32(std::uint64_t at) { return be16(at) << 16 | be16(at + 2); }
  std::uint32_t le16(std::uint64_t at) { return Byte(at) | Byte(at + 1) << 8; }
  // Why a read failed; empty while none has.
  const std::string& problem() const { return problem_; }

 private:
  std::uint32_t Byte(std::uint64_t pos) { return static_cast<std::uint32_t>(std::max(at(pos), 0)); }
  bool Load(std::uint64_t pos) {
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(WindowBytes, size_ - pos)));
    start_ = pos;
    if (file_.ReadAt(pos, window_.data(), window_.size(), problem_)) return true;
    window_.clear();
    return false;
  }

  const Files::RegularFile& file_;
  std::uint64_t size_;
  std::vector<std::uint8_t> window_;
  std::uint64_t start_ = 0;  // the offset of window_[0]
  std::string problem_;
};

// Arithmetic on sizes that files declare, which can be far beyond any real
// picture's: products and sums stop at the largest value, so that such a
// size compares as too large rather than wrapping round.
constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }
std::int64_t Times(std::int64_t a, std::int64_t b) { return a != 0 && b > Largest / a ? Largest : a * b; }
std::int64_t Plus(std::int64_t a, std::int64_t b) { return b > Largest - a ? Largest : a + b; }

// --- JPEG -----------------------------------------------------------------

enum JpegMarker : int {
  SOF0 = 0xC0,
  SOF1 = 0xC1,
  SOF2 = 0xC2,
  DHT = 0xC4,
  JPG = 0xC8,
  SOF9 = 0xC9,
  DAC = 0xCC,
  SOF15 = 0xCF,
  RST0 = 0xD0,
  RST7 = 0xD7,
  SOI = 0xD8,
  EOI = 0xD9,
  SOS = 0xDA,
  TEM = 0x01,
};

const std::string JpegCutShort = "is cut short: its JPEG data has no end marker";

struct JpegFrame {
  bool found = false, progressive = false;
  std::int64_t width = 0, height = 0;
  int components = 0;
  std::array<int, JpegMaxComponents> id{}, h{}, v{};  // as the scans name them; sampling factors
};

bool IsFrameHeader(int code) { return code >= SOF0 && code <= SOF15 && code != DHT && code != JPG && code != DAC; }

std::string Hex(int code) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return std::string("0xFF") + Digits[(code >> 4) & 15] + Digits[code & 15];
}

std::string ReadFrame(Bytes& b, int code, std::uint64_t body, std::uint32_t length, JpegFrame& frame) {
  // Arithmetic coding can code a flat picture of any size in a few bytes,
  // so its file says nothing of what its pixels cost: it is not read.
  if (code >= SOF9) return "is an arithmetic-coded JPEG (frame marker " + Hex(code) + "); only Huffman coding is read";
  if (code != SOF0 && code != SOF1 && code != SOF2) {
    return "is a lossless or hierarchical JPEG (frame marker " + Hex(code) + "), which is not read";
  }
  if (frame.found) return "is damaged: its JPEG data has two frame headers";
  const int components = b.at(body + 5);
  bool good = length >= 6 && components >= 1 && components <= JpegMaxComponents &&
              length == 6 + 3 * static_cast<std::uint32_t>(components);
  for (int c = 0; good && c < components; ++c) {
    frame.id[c] = b.at(body + 6 + 3 * static_cast<std::uint64_t>(c));
    const int sampling = b.at(body + 6 + 3 * static_cast<std::uint64_t>(c) + 1);
    frame.h[c] = sampling >> 4;
    frame.v[c] = sampling & 15;
    good = frame.h[c] >= 1 && frame.h[c] <= JpegMaxSampling && frame.v[c] >= 1 && frame.v[c] <= JpegMaxSampling;
  }
  if (!good) return "is damaged: its JPEG frame header is malformed";
  frame.found = true;
  frame.progressive = code == SOF2;
  frame.height = b.be16(body + 1);
  frame.width = b.be16(body + 3);
  frame.components = components;
  return {};
}

// Skips a scan's coded data from `pos`: the bytes up to the next marker that
// is neither a stuffed zero nor a restart marker. Their count goes to `bytes`;
// false when the file ends first.
bool SkipScanData(Bytes& b, std::uint64_t& pos, std::int64_t& bytes) {
  for (;;) {
    const std::uint64_t ff = b.find(pos, 0xFF);
    const int next = b.at(ff + 1);
    if (next < 0) return false;
    if (next != 0x00 && (next < RST0 || next > RST7) && next != 0xFF) {
      bytes += static_cast<std::int64_t>(ff - pos);
      pos = ff;
      return true;
    }
    const std::uint64_t step = next == 0xFF ? 1 : 2;  // a fill byte before a marker, or two bytes of data
    bytes += static_cast<std::int64_t>(ff - pos + step);
    pos = ff + step;
  }
}

// Whether a scan codes every block it covers: sequential scans and a
// progressive JPEG's first DC scans do.
bool CodesEveryBlock(Bytes& b, std::uint64_t body, std::uint32_t length, const JpegFrame& frame, bool& good) {
  const int count = b.at(body);
  good = count >= 1 && count <= 4 && length == 4 + 2 * static_cast<std::uint32_t>(count);
  if (!good || !frame.progressive) return good;
  const std::uint64_t tail = body + 1 + 2 * static_cast<std::uint64_t>(count);
  return b.at(tail) == 0 && (b.at(tail + 2) >> 4) == 0;  // spectral start 0, no earlier pass
}

// The 8 x 8 blocks of component `c`, as the decoder lays them out.
std::int64_t JpegBlocks(const JpegFrame& f, int c) {
  const int hmax = *std::max_element(f.h.begin(), f.h.begin() + f.components);
  const int vmax = *std::max_element(f.v.begin(), f.v.begin() + f.components);
  const std::int64_t w = CeilDiv(f.width * f.h[c], hmax), h = CeilDiv(f.height * f.v[c], vmax);
  return CeilDiv(w, JpegBlockSide) * CeilDiv(h, JpegBlockSide);
}

// The blocks a scan passes over: those of each component it names.
std::int64_t JpegScanBlocks(Bytes& b, std::uint64_t body, const JpegFrame& f) {
  std::int64_t blocks = 0;
  const int count = b.at(body);
  for (int i = 0; i < count; ++i) {
    const int id = b.at(body + 1 + 2 * static_cast<std::uint64_t>(i));
    for (int c = 0; c < f.components; ++c) {
      if (f.id[c] == id) blocks += JpegBlocks(f, c);
    }
  }
  return blocks;
}

// Markers from after the start of image to the end of image. The decoder
// passes over stray bytes before a marker (and warns), and so does this.
std::string WalkJpeg(Bytes& b, PictureLayout& out) {
  JpegFrame frame;
  std::int64_t coded = 0, passed = 0;  // blocks passed over by all scans
  std::uint64_t pos = 2;
  for (;;) {
    pos = b.find(pos, 0xFF);
    int code = 0xFF;
    while (code == 0xFF) code = b.at(++pos);  // fill bytes
    if (code < 0) return JpegCutShort;
    ++pos;
    if (code == EOI) break;
    if (code == 0x00 || code == SOI || code == TEM || (code >= RST0 && code <= RST7)) continue;  // no length
    if (!b.has(pos, 2)) return JpegCutShort;
    const std::uint32_t length = b.be16(pos);
    if (length < 2) return "is damaged: its JPEG data has a segment of " + std::to_string(length) + " bytes";
    if (!b.has(pos, length)) return JpegCutShort;
    const std::uint64_t body = pos + 2;
    pos += length;
    if (IsFrameHeader(code)) {
      if (std::string refused = ReadFrame(b, code, body, length - 2, frame); !refused.empty()) return refused;
    } else if (code == SOS) {
      if (!frame.found) return "is damaged: its JPEG data has a scan before its frame header";
      bool good = false;
      const bool counted = CodesEveryBlock(b, body, length - 2, frame, good);
      if (!good) return "is damaged: its JPEG scan header is malformed";
      passed += JpegScanBlocks(b, body, frame);
      std::int64_t bytes = 0;
      if (!SkipScanData(b, pos, bytes)) return JpegCutShort;
      if (counted) coded += bytes;
    }
  }
  if (!frame.found) return "is damaged: its JPEG data has no frame header";
  std::int64_t blocks = 0;
  for (int c = 0; c < frame.components; ++c) blocks += JpegBlocks(frame, c);
  if (blocks > 0 && passed > JpegMostPasses * blocks) {
    return "is a JPEG whose scans pass over its blocks " + std::to_string(passed / blocks) + " times, more than the " +
           std::to_string(JpegMostPasses) + " that are read";
  }
  out.width = frame.width;
  out.height = frame.height;
  out.dataBytes = coded;
  out.leastBytes = CeilDiv(blocks * (frame.progressive ? ProgressiveBlockBits : SequentialBlockBits), 8);
  return {};
}

// --- PNG ------------------------------------------------------------------

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t PngHeaderBytes = 13, PngLargestSide = 0x7FFFFFFF;

// The bits of a pixel for a valid colour type and bit depth; 0 otherwise.
int PngPixelBits(int colourType, int depth) {
  const bool small = depth == 1 || depth == 2 || depth == 4, wide = depth == 8 || depth == 16;
  switch (colourType) {
    case 0: return small || wide ? depth : 0;        // grey
    case 2: return wide ? 3 * depth : 0;             // RGB
    case 3: return small || depth == 8 ? depth : 0;  // palette
    case 4: return wide ? 2 * depth : 0;             // grey and alpha
    case 6: return wide ? 4 * depth : 0;             // RGBA
    default: return 0;
  }
}

// The filtered rows' bytes: a filter byte and the packed pixels of each row,
// of each of the seven passes when interlaced.
std::int64_t PngRowBytes(std::int64_t w, std::int64_t h, int bits, bool interlaced) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  static constexpr Pass Whole[] = {{0, 0, 1, 1}};
  static constexpr Pass Adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::int64_t total = 0;
  for (const Pass& p : interlaced ? std::span<const Pass>(Adam7) : std::span<const Pass>(Whole)) {
    const std::int64_t pw = w > p.x0 ? CeilDiv(w - p.x0, p.dx) : 0, ph = h > p.y0 ? CeilDiv(h - p.y0, p.dy) : 0;
    if (pw > 0 && ph > 0) total = Plus(total, Times(ph, 1 + CeilDiv(pw * bits, 8)));
  }
  return total;
}

std::string WalkPng(Bytes& b, PictureLayout& out) {
  std::uint64_t pos = PngSignature.size();
  bool headed = false;
  int bits = 0;
  bool interlaced = false;
  std::int64_t idat = 0;
  for (;;) {
    if (!b.has(pos, 8)) return "is cut short: its PNG data has no end chunk";
    const std::uint32_t length = b.be32(pos);
    std::string type(4, ' ');
    for (int i = 0; i < 4; ++i) type[i] = static_cast<char>(b.at(pos + 4 + i));
    if (!std::all_of(type.begin(), type.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; })) {
      return "is damaged: its PNG data has a chunk at byte " + std::to_string(pos) + " whose type is no name";
    }
    const std::uint64_t body = pos + 8;
    if (!b.has(body, std::uint64_t{length} + 4)) {
      return "is cut short: its " + type + " chunk declares " + std::to_string(length) +
             " bytes and a checksum, but only " + std::to_string(b.size() - body) + " follow";
    }
    pos = body + length + 4;
    if (!headed) {
      if (type != "IHDR" || length != PngHeaderBytes) return "is damaged: its PNG data does not begin with a header";
      const std::uint32_t w = b.be32(body), h = b.be32(body + 4);
      bits = PngPixelBits(b.at(body + 9), b.at(body + 8));
      if (w < 1 || h < 1 || w > PngLargestSide || h > PngLargestSide || bits == 0 || b.at(body + 10) != 0 ||
          b.at(body + 11) != 0 || b.at(body + 12) > 1) {
        return "is damaged: its PNG header is not valid";
      }
      interlaced = b.at(body + 12) == 1;
      out.width = w;
      out.height = h;
      headed = true;
    } else if (type == "IDAT") {
      idat += length;
    } else if (type == "IEND") {
      break;
    }
  }
  out.dataBytes = idat;
  out.leastBytes = CeilDiv(PngRowBytes(out.width, out.height, bits, interlaced), DeflateMostPerByte);
  return {};
}

// --- GIF ------------------------------------------------------------------

const std::string GifCutShort = "is cut short: its GIF data has no trailer";

// Past a run of sub-blocks (a length byte, that many bytes, ..., a zero);
// their bytes are added to `bytes`. False when the file ends first.
bool SkipSubBlocks(Bytes& b, std::uint64_t& pos, std::int64_t& bytes) {
  for (;;) {
    const int n = b.at(pos++);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!b.has(pos, static_cast<std::uint64_t>(n))) return false;
    pos += static_cast<std::uint64_t>(n);
    bytes += n;
  }
}

std::uint64_t ColourTableBytes(int flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

std::string WalkGif(Bytes& b, PictureLayout& out) {
  constexpr std::uint64_t ScreenEnd = 13;  // the header and the logical screen descriptor
  if (!b.has(0, ScreenEnd)) return GifCutShort;
  std::int64_t w = b.le16(6), h = b.le16(8);
  std::uint64_t pos = ScreenEnd + ColourTableBytes(b.at(10));
  int images = 0;
  for (;;) {
    const int introducer = b.at(pos++);
    if (introducer < 0) return GifCutShort;
    if (introducer == 0x3B) break;  // the trailer
    std::int64_t bytes = 0;
    if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      if (b.at(pos++) < 0 || !SkipSubBlocks(b, pos, bytes)) return GifCutShort;
      continue;
    }
    if (introducer != 0x2C) {
      return "is damaged: its GIF data has an unknown block at byte " + std::to_string(pos - 1);
    }
    constexpr std::uint64_t DescriptorBytes = 9;
    if (!b.has(pos, DescriptorBytes + 1)) return GifCutShort;
    const std::int64_t left = b.le16(pos), top = b.le16(pos + 2), fw = b.le16(pos + 4), fh = b.le16(pos + 6);
    pos += DescriptorBytes + ColourTableBytes(b.at(pos + 8)) + 1;  // and the LZW code size
    if (!SkipSubBlocks(b, pos, bytes)) return GifCutShort;
    // The decoder draws the first image on a screen of the declared size, or
    // one just large enough where a side is declared 0.
    if (images++ == 0) {
      if (w == 0) w = left + fw;
      if (h == 0) h = top + fh;
      out.dataBytes = bytes;
    }
  }
  out.width = w;
  out.height = h;
  out.leastBytes = CeilDiv(w * h * LzwMostBits, LzwMostPixels * 8);
  return {};
}

// --- BMP ---

// The info header sizes the decoder reads as such (it reads any other as the
// oldest one, with 16-bit sides, which no such header has).
bool DecoderReadsInfo(std::uint32_t size) {
  return size == BmpOldInfoBytes || size == BmpInfoBytes || size == 64 || size == 108 || size == 124;
}

// What the decoder takes: the bits and the compressions that go with them.
bool BmpReadable(const BmpHeader& h) {
  const int n = h.bits;
  if (!(n == 1 || n == 4 || n == 8 || n == 16 || n == 24 || n == 32)) return false;
  return h.compression == BmpRgb || (n == 4 && h.compression == BmpRle4) || (n == 8 && h.compression == BmpRle8) ||
         ((n == 16 || n == 32) && h.compression == BmpBitFields);
}

// Through the run-length codes from `pos` to the end of the picture (or of
// its last row), as the decoder reads them; false when the file ends first.
bool SkipRuns(Bytes& b, std::uint64_t& pos, const BmpHeader& h, std::int64_t rows) {
  std::int64_t y = 0;
  while (y < rows) {
    const int count = b.at(pos++);
    if (count < 0) return false;
    if (count > 0) {  // a run of one value
      if (b.at(pos++) < 0) return false;
      continue;
    }
    const int escape = b.at(pos++);
    if (escape < 0) return false;
    if (escape == 1) return true;  // the end of the picture
    if (escape == 0) {             // the end of a row
      ++y;
      continue;
    }
    if (escape == 2) {  // a jump right and down, which the decoder keeps within the picture
      if (!b.has(pos, 2)) return false;
      y = std::min(y + b.at(pos + 1), rows - 1);
      pos += 2;
      continue;
    }
    // That many values as they are, padded to two bytes.
    const std::uint64_t bytes = h.compression == BmpRle8 ? escape : (escape + 1) / 2;
    const std::uint64_t padded = bytes + (bytes & 1);
    if (!b.has(pos, padded)) return false;
    pos += padded;
  }
  return true;
}

std::string WalkBmp(Bytes& b, PictureLayout& out) {
  std::array<std::uint8_t, BmpHeadBytes> head{};
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(b.size(), head.size()));
  for (std::size_t i = 0; i < got; ++i) head[i] = static_cast<std::uint8_t>(std::max(b.at(i), 0));
  BmpHeader h;
  if (std::string refused = ReadBmpHeader(std::span(head.data(), got), b.size(), h); !refused.empty()) return refused;
  if (!DecoderReadsInfo(h.infoSize)) {
    return "is a BMP with an info header of " + std::to_string(h.infoSize) + " bytes, which is not read";
  }
  if (!BmpReadable(h)) {
    return "is a BMP in a form that is not read (" + std::to_string(h.bits) + " bits a pixel, compression " +
           std::to_string(h.compression) + ")";
  }
  BmpPixels at;
  if (std::string refused = LocateBmpPixels(h, at); !refused.empty()) return refused;
  out.width = at.width;
  out.height = at.height;
  const std::uint64_t start = at.start;
  if (h.compression == BmpRle8 || h.compression == BmpRle4) {
    std::uint64_t pos = start;
    if (!SkipRuns(b, pos, h, at.height)) return "is cut short: its run-length coded pixels end before the picture does";
    out.dataBytes = static_cast<std::int64_t>(pos - start);
    out.leastBytes = CeilDiv(Times(Times(out.width, out.height), RunBytes), RunMostPixels);
    return {};
  }
  const std::int64_t rows = Times(CeilDiv(out.width * h.bits, 32) * 4, out.height);
  if (!b.has(start, static_cast<std::uint64_t>(rows))) {
    return "is cut short: its pixels take " + (rows == Largest ? "at least " : std::string()) + std::to_string(rows) +
           " bytes from byte " + std::to_string(start) + ", but only " +
           std::to_string(b.size() > start ? b.size() - start : 0) + " follow";
  }
  out.dataBytes = out.leastBytes = rows;
  return {};
}

PictureFormat FormatOf(Bytes& b) {
  const auto starts = [&](const auto& magic) {
    for (std::size_t i = 0; i < std::size(magic); ++i) {
      if (b.at(i) != static_cast<std::uint8_t>(magic[i])) return false;
    }
    return true;
  };
  static constexpr std::uint8_t Jpeg[] = {0xFF, SOI, 0xFF};
  static constexpr char Gif87[] = {'G', 'I', 'F', '8', '7', 'a'}, Gif89[] = {'G', 'I', 'F', '8', '9', 'a'};
  static constexpr char Bmp[] = {'B', 'M'};
  if (starts(Jpeg)) return PictureFormat::Jpeg;
  if (starts(PngSignature)) return PictureFormat::Png;
  if (starts(Gif87) || starts(Gif89)) return PictureFormat::Gif;
  if (starts(Bmp)) return PictureFormat::Bmp;
  return PictureFormat::Other;
}

}  // namespace

const char* FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Other: break;
  }
  return "";
}

std::string ReadPictureLayout(const Files::RegularFile& file, PictureLayout& layout) {
  Bytes b(file);
  layout = PictureLayout();
  if (b.size() == 0) return "is empty";
  layout.format = FormatOf(b);
  std::string refused;
  switch (layout.format) {
    case PictureFormat::Jpeg: refused = WalkJpeg(b, layout); break;
    case PictureFormat::Png: refused = WalkPng(b, layout); break;
    case PictureFormat::Gif: refused = WalkGif(b, layout); break;
    case PictureFormat::Bmp: refused = WalkBmp(b, layout); break;
    case PictureFormat::Other: break;
  }
  // A read that failed ended the walk as if the file ended there.
  return b.problem().empty() ? refused : b.problem();
}

}  // namespace Image
