// BmpHeader.h - the headers of a BMP file, read and checked in one place for
// both readers of BMP files: the sky's (BitmapFile.cpp) and the walk of a
// ground picture before the toolkit decodes it (PictureLayout.cpp). No GL,
// no Qt.
//
// Each reader reads the headers (ReadBmpHeader), refuses the forms it does
// not read (bits a pixel, compression, info header sizes), then asks where
// the pixels start (LocateBmpPixels); what the pixels take, and whether the
// file holds them, is each reader's own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Image {

// The 14-byte file header and the fields of a 40-byte info header: every
// field either reader uses lies within these first bytes.
constexpr std::size_t BmpFileHeaderBytes = 14;
constexpr std::size_t BmpHeadBytes = 54;
// The oldest info header (OS/2), with 16-bit sides and no compression; the
// others begin with the 40 bytes of the Windows one.
constexpr std::uint32_t BmpOldInfoBytes = 12, BmpInfoBytes = 40;
constexpr std::uint32_t BmpRgb = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitFields = 3;

struct BmpHeader {
  std::uint32_t infoSize = 0;
  std::int32_t width = 0, height = 0;  // as declared: a negative height is a top-down picture
  int planes = 0, bits = 0;
  std::uint32_t compression = BmpRgb, colours = 0;  // 0 in the oldest header
  std::uint32_t pixelOffset = 0;                    // bfOffBits
};

// Where a checked header puts the pixels.
struct BmpPixels {
  std::int32_t width = 0, height = 0;  // height without its sign
  bool topDown = false;
  std::uint64_t start = 0;  // the offset of the first pixel byte
};

// Reads the headers from `head`, the first min(BmpHeadBytes, fileSize)
// bytes of a file of `fileSize` bytes. Refuses a file that does not start
// with "BM", an info header of a size no BMP has (other than 12 or at least
// 40), and one that runs past the file's end. Returns why, or "" with `out`
// filled in.
std::string ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpHeader& out);

// Checks what the header declares of the pixels and says where they start:
// one colour plane; a width above 0 and a height other than 0 (and other than
// -2^31, which has no positive counterpart); a palette of at most 256 colours
// where pixels are indices into one. The pixels start where the file header
// says, after the headers, the colour masks and the palette; an offset of 0
// means right after those, as older writers leave it, and an offset inside
// them is refused. Returns why, or "" with `out` filled in.
std::string LocateBmpPixels(const BmpHeader& header, BmpPixels& out);

}  // namespace Image
