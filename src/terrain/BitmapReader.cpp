// BitmapReader.cpp - uncompressed 24-bit BMP pictures, read field by field.
//
// The headers are read and checked first; the pixels only once the file is
// known to hold every byte the headers declare, and then exactly those bytes.
// A hostile header can therefore cost no more memory or reading than the
// picture it declares, and that picture is at most what GL takes.
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "base/Files.h"
#include "gl/OGL1.h"
#include "terrain/BitmapReader.h"

namespace Terrain {
namespace {

// The 14-byte file header and the 40-byte info header, as they stand in the
// file. The file header is read as raw bytes: a record of it in memory would
// be padded to 16 bytes.
constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;  // the shortest info header read; longer ones are skipped
constexpr std::size_t HeadersSize = FileHeaderSize + InfoHeaderSize;  // 54
constexpr std::uint16_t BmpMagic = 0x4D42;                            // "BM"
constexpr std::int16_t BitsPerPixel = 24;
constexpr std::uint32_t Uncompressed = 0;  // BI_RGB
// The pixel array's size, like every size GL is handed, is a 32-bit signed number.
constexpr std::uint64_t MaxPixelBytes = std::numeric_limits<std::int32_t>::max();

struct Headers {
  std::uint16_t bfType;
  std::uint32_t bfOffBits;
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::int16_t biBitCount;
  std::uint32_t biCompression;
};

// Where the pixels lie in the file and how many there are.
struct Layout {
  std::int32_t width, height;  // height without its sign
  bool topDown;
  std::uint64_t stride, offset, bytes;
};

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

Headers ReadHeaders(const std::uint8_t* f) {
  Headers h;
  h.bfType = U16(f + 0);
  h.bfOffBits = U32(f + 10);
  h.biSize = U32(f + 14);
  h.biWidth = static_cast<std::int32_t>(U32(f + 18));
  h.biHeight = static_cast<std::int32_t>(U32(f + 22));
  h.biBitCount = static_cast<std::int16_t>(U16(f + 28));
  h.biCompression = U32(f + 30);
  return h;
}

bool Fail(std::string& error, std::string what) {
  error = std::move(what);
  return false;
}

std::string Size(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Checks the headers of a file of `fileSize` bytes and says where its pixels
// are. Nothing is multiplied before it is known not to overflow.
bool CheckHeaders(const Headers& h, std::uint64_t fileSize, std::int32_t maxSide, Layout& out, std::string& error) {
  if (h.bfType != BmpMagic) return Fail(error, "is not a BMP picture (it does not start with \"BM\")");
  if (h.biSize < InfoHeaderSize) {
    return Fail(error, "has an info header of " + std::to_string(h.biSize) + " bytes; 40 or more are needed");
  }
  if (h.biBitCount != BitsPerPixel) {
    return Fail(error, "has " + std::to_string(h.biBitCount) + " bits per pixel; only 24-bit pictures are read");
  }
  if (h.biCompression != Uncompressed) return Fail(error, "is compressed; only uncompressed pictures are read");
  // INT32_MIN has no positive counterpart; a negative height is a top-down picture.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min()) {
    return Fail(error, "has a size of " + Size(h.biWidth, h.biHeight));
  }
  out.topDown = h.biHeight < 0;
  out.width = h.biWidth;
  out.height = out.topDown ? -h.biHeight : h.biHeight;
  if (!OGL1::TextureFits(out.width, out.height, maxSide, error)) return false;
  out.stride = static_cast<std::uint64_t>(OGL1::RowStride(out.width));  // at most 3 x 2^31 + 3
  if (static_cast<std::uint64_t>(out.height) > MaxPixelBytes / out.stride) {
    return Fail(error, "declares " + Size(out.width, out.height) + ", more than a picture can hold");
  }
  out.bytes = out.stride * static_cast<std::uint64_t>(out.height);

  // The pixels start where the file header says; an offset of 0 means right
  // after the headers, as older writers leave it.
  const std::uint64_t headersEnd = FileHeaderSize + std::uint64_t{h.biSize};
  if (headersEnd > fileSize) {
    return Fail(error, "has an info header of " + std::to_string(h.biSize) + " bytes, past its end at byte " +
                           std::to_string(fileSize));
  }
  out.offset = h.bfOffBits == 0 ? headersEnd : h.bfOffBits;
  if (out.offset < headersEnd) {
    return Fail(error, "has its pixels at offset " + std::to_string(out.offset) + ", inside its " +
                           std::to_string(headersEnd) + " bytes of headers");
  }
  if (out.offset >= fileSize) {
    return Fail(error, "has its pixels at offset " + std::to_string(out.offset) + ", past its end at byte " +
                           std::to_string(fileSize));
  }
  if (fileSize - out.offset < out.bytes) {
    return Fail(error, "is truncated: its " + Size(out.width, out.height) + " need " + std::to_string(out.bytes) +
                           " bytes from offset " + std::to_string(out.offset) + ", the file has " +
                           std::to_string(fileSize - out.offset));
  }
  return true;
}

// Turns rows stored top first into the bottom-first order GL takes.
void FlipRows(std::vector<std::uint8_t>& rows, std::size_t stride) {
  std::vector<std::uint8_t> row(stride);
  std::uint8_t* top = rows.data();
  std::uint8_t* bottom = rows.data() + rows.size() - stride;
  for (; top < bottom; top += stride, bottom -= stride) {
    std::memcpy(row.data(), top, stride);
    std::memcpy(top, bottom, stride);
    std::memcpy(bottom, row.data(), stride);
  }
}

}  // namespace

bool ReadBitmapFile(const std::string& path, std::int32_t maxSide, Bitmap& out, std::string& error) {
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(path, error);
  if (!file) return false;
  if (file->size() < HeadersSize) {
    return Fail(error, "is " + std::to_string(file->size()) + " bytes long, shorter than a BMP's headers (54 bytes)");
  }
  std::uint8_t headers[HeadersSize];
  if (!file->ReadAt(0, headers, HeadersSize, error)) return false;
  Layout layout;
  if (!CheckHeaders(ReadHeaders(headers), file->size(), maxSide, layout, error)) return false;

  // Only now is the buffer made: the file holds every byte of it.
  Bitmap bitmap;
  bitmap.width = layout.width;
  bitmap.height = layout.height;
  bitmap.rows.resize(static_cast<std::size_t>(layout.bytes));
  if (!file->ReadAt(layout.offset, bitmap.rows.data(), bitmap.rows.size(), error)) return false;
  if (layout.topDown) FlipRows(bitmap.rows, static_cast<std::size_t>(layout.stride));
  out = std::move(bitmap);
  return true;
}

}  // namespace Terrain
