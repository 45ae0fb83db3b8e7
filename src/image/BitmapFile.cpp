// BitmapFile.cpp - uncompressed 24-bit BMP pictures, read field by field.
//
// The headers are read and checked first; the pixels only once the file is
// known to hold every byte the headers declare, and then exactly those bytes.
// A hostile header can therefore cost no more memory or reading than the
// picture it declares, and that picture is at most what GL takes.
#include "image/BitmapFile.h"

#include <cstring>
#include <optional>
#include <utility>

#include "BmpHeader.h"
#include "base/Files.h"
#include "image/PictureLimits.h"

namespace Image {
namespace {

constexpr int BitsPerPixel = 24;

bool Fail(std::string& error, std::string what) {
  error = std::move(what);
  return false;
}

std::string Size(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// What this reader reads of what the headers allow: a Windows info header,
// 24 bits a pixel, no compression.
bool CheckForm(const BmpHeader& h, std::string& error) {
  if (h.infoSize < BmpInfoBytes) {
    return Fail(error, "has an info header of " + std::to_string(h.infoSize) + " bytes; 40 or more are needed");
  }
  if (h.bits != BitsPerPixel) {
    return Fail(error, "has " + std::to_string(h.bits) + " bits per pixel; only 24-bit pictures are read");
  }
  if (h.compression != BmpRgb) return Fail(error, "is compressed; only uncompressed pictures are read");
  return true;
}

// Whether the pixels the headers declare are within the limits and in a
// file of `fileSize` bytes; `bytes` is what they take. Nothing is multiplied
// before it is known not to overflow.
bool CheckPixels(const BmpPixels& at, std::uint64_t fileSize, std::int32_t maxSide, std::uint64_t& bytes,
                 std::string& error) {
  if (!TextureFits(at.width, at.height, maxSide, error)) return false;
  const auto stride = static_cast<std::uint64_t>(RowStride(at.width));  // at most 3 x 2^31 + 3
  if (static_cast<std::uint64_t>(at.height) > MaxPixelBytes / stride) {
    return Fail(error, "declares " + Size(at.width, at.height) + ", more than a picture can hold");
  }
  bytes = stride * static_cast<std::uint64_t>(at.height);
  if (at.start >= fileSize) {
    return Fail(error, "has its pixels at offset " + std::to_string(at.start) + ", past its end at byte " +
                           std::to_string(fileSize));
  }
  if (fileSize - at.start < bytes) {
    return Fail(error, "is truncated: its " + Size(at.width, at.height) + " need " + std::to_string(bytes) +
                           " bytes from offset " + std::to_string(at.start) + ", the file has " +
                           std::to_string(fileSize - at.start));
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

bool ReadBitmapFile(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error) {
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(path, error);
  if (!file) return false;
  if (file->size() < BmpHeadBytes) {
    return Fail(error, "is " + std::to_string(file->size()) + " bytes long, shorter than a BMP's headers (54 bytes)");
  }
  std::uint8_t head[BmpHeadBytes];
  if (!file->ReadAt(0, head, BmpHeadBytes, error)) return false;
  BmpHeader header;
  BmpPixels at;
  std::uint64_t bytes = 0;
  if (error = ReadBmpHeader(head, file->size(), header); !error.empty()) return false;
  if (!CheckForm(header, error)) return false;
  if (error = LocateBmpPixels(header, at); !error.empty()) return false;
  if (!CheckPixels(at, file->size(), maxSide, bytes, error)) return false;

  // Only now is the buffer made: the file holds every byte of it.
  Picture picture;
  picture.width = at.width;
  picture.height = at.height;
  picture.rows.resize(static_cast<std::size_t>(bytes));
  if (!file->ReadAt(at.start, picture.rows.data(), picture.rows.size(), error)) return false;
  if (at.topDown) FlipRows(picture.rows, static_cast<std::size_t>(RowStride(at.width)));
  out = std::move(picture);
  return true;
}

}  // namespace Image
