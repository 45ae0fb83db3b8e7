// BmpHeader.cpp - the BMP headers, field by field, little-endian.
#include "BmpHeader.h"

#include <limits>

namespace Image {
namespace {

constexpr std::uint16_t BmpMagic = 0x4D42;  // "BM"
// The info header sizes from which the colour masks are part of the header.
constexpr std::uint32_t WinV4InfoBytes = 108;
constexpr std::uint64_t MaskBytes = 12;
constexpr std::uint32_t MostColours = 256;
constexpr int MostIndexBits = 8;  // pixels of up to 8 bits are indices into a palette

// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more never
// reaches a sign bit, and the result depends on neither the host's byte order nor the alignment of
// `p`.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Added in 64 bits: a declared size near 2^32 would wrap in 32 and slip under the file size check.
std::uint64_t HeadersEnd(const BmpHeader& h) { return BmpFileHeaderBytes + std::uint64_t{h.infoSize}; }

}  // namespace

std::string ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpHeader& out) {
  constexpr std::size_t SizeEnd = BmpFileHeaderBytes + 4;  // the info header's size is its first field
  if (head.size() < SizeEnd) return "is cut short: its BMP headers end early";
  const std::uint8_t* f = head.data();
  if (U16(f) != BmpMagic) return "is not a BMP picture (it does not start with \"BM\")";
  BmpHeader h;
  h.infoSize = U32(f + 14);
  // Leaves just two field layouts to tell apart below: 12 bytes, or 40 and more.
  if (h.infoSize != BmpOldInfoBytes && h.infoSize < BmpInfoBytes) {
    return "is a BMP with an info header of " + std::to_string(h.infoSize) + " bytes, which is not read";
  }
  if (HeadersEnd(h) > fileSize) {
    return "has an info header of " + std::to_string(h.infoSize) + " bytes, past its end at byte " +
           std::to_string(fileSize);
  }
  // The file holds the whole info header, so `head` holds its fields.
  h.pixelOffset = U32(f + 10);
  // Sides are 16 bits wide here, so the later fields sit closer together; compression and colours
  // keep their zero defaults.
  if (h.infoSize == BmpOldInfoBytes) {
    h.width = static_cast<std::int16_t>(U16(f + 18));
    h.height = static_cast<std::int16_t>(U16(f + 20));
    h.planes = U16(f + 22);
    h.bits = U16(f + 24);
  } else {
    h.width = static_cast<std::int32_t>(U32(f + 18));
    h.height = static_cast<std::int32_t>(U32(f + 22));
    h.planes = U16(f + 26);
    h.bits = U16(f + 28);
    h.compression = U32(f + 30);
    h.colours = U32(f + 46);
  }
  // `out` is written only here, so a refused file leaves it untouched.
  out = h;
  return {};
}

std::string LocateBmpPixels(const BmpHeader& h, BmpPixels& out) {
  if (h.planes != 1) return "has " + std::to_string(h.planes) + " colour planes; a BMP has 1";
  if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<std::int32_t>::min()) {
    return "has a size of " + std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
  }
  std::uint64_t start = HeadersEnd(h);
  // With a 40-byte header the masks follow it: 14 + 40 + 12 puts the earliest pixel at byte 66.
  if (h.infoSize < WinV4InfoBytes && h.compression == BmpBitFields) start += MaskBytes;
  if (h.bits <= MostIndexBits) {
    // A count of 0 stands for the full palette: at 8 bits 256 colours, which at 4 bytes each after
    // a 40-byte header end at 14 + 40 + 1024 = 1078.
    const std::uint32_t colours = h.colours != 0 ? h.colours : 1u << h.bits;
    if (colours > MostColours) return "is damaged: its BMP palette declares " + std::to_string(colours) + " colours";
    start += std::uint64_t{colours} * (h.infoSize == BmpOldInfoBytes ? 3 : 4);
  }
  // Only the lower bound is checked; whether `start` lies within the file is left to the caller.
  if (h.pixelOffset != 0 && h.pixelOffset < start) {
    return "has its pixels at offset " + std::to_string(h.pixelOffset) + ", inside its " + std::to_string(start) +
           " bytes of headers";
  }
  out.width = h.width;
  out.topDown = h.height < 0;
  // Cannot overflow, as the smallest 32-bit value was refused above.
  out.height = out.topDown ? -h.height : h.height;
  out.start = h.pixelOffset != 0 ? h.pixelOffset : start;
  return {};
}

}  // namespace Image
