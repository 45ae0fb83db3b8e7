// BitmapReader.cpp - uncompressed 24-bit BMP pictures, read field by field.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "app/Panel.h"
#include "base/Files.h"
#include "gl/OGL1.h"
#include "terrain/Terrain.h"

namespace Terrain {
namespace {

// The 14-byte file header and the 40-byte info header, as they stand in the
// file. The file header is read field by field: a record of it in memory
// would be padded to 16 bytes.
constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::size_t HeadersEnd = FileHeaderSize + InfoHeaderSize;  // 54

struct Headers {
  std::uint16_t bfType;
  std::uint32_t bfSize;
  std::uint32_t bfOffBits;
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::int16_t biBitCount;
  std::uint32_t biCompression;
  std::int32_t biClrUsed;
};

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

Headers ReadHeaders(const std::uint8_t* f) {
  Headers h;
  h.bfType = U16(f + 0);
  h.bfSize = U32(f + 2);
  h.bfOffBits = U32(f + 10);
  h.biSize = U32(f + 14);
  h.biWidth = static_cast<std::int32_t>(U32(f + 18));
  h.biHeight = static_cast<std::int32_t>(U32(f + 22));
  h.biPlanes = U16(f + 26);
  h.biBitCount = static_cast<std::int16_t>(U16(f + 28));
  h.biCompression = U32(f + 30);
  h.biClrUsed = static_cast<std::int32_t>(U32(f + 46));
  return h;
}

bool Fail(std::string& error, std::string what) {
  error = std::move(what);
  return false;
}

}  // namespace

bool ParseBitmap(const std::vector<std::uint8_t>& file, Bitmap& out, std::string& error) {
  if (file.size() < HeadersEnd) {
    return Fail(error, "is " + std::to_string(file.size()) + " bytes long, shorter than a BMP's headers (54 bytes)");
  }
  const Headers h = ReadHeaders(file.data());
  if (h.bfType != 0x4D42) return Fail(error, "is not a BMP picture (it does not start with \"BM\")");
  if (h.biSize < InfoHeaderSize) return Fail(error, "has an info header of " + std::to_string(h.biSize) + " bytes; 40 or more are needed");
  if (h.biBitCount != 24) {
    return Fail(error, "has " + std::to_string(h.biBitCount) + " bits per pixel; only 24-bit pictures are read");
  }
  if (h.biCompression != 0) return Fail(error, "is compressed; only uncompressed pictures are read");
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min()) {
    return Fail(error, "has a size of " + std::to_string(h.biWidth) + " x " + std::to_string(h.biHeight) + " pixels");
  }
  const bool topDown = h.biHeight < 0;
  const std::int64_t width = h.biWidth, height = topDown ? -std::int64_t{h.biHeight} : h.biHeight;
  const std::int64_t stride = OGL1::RowStride(width);
  const std::int64_t bytes = stride * height;
  if (bytes > std::numeric_limits<std::int32_t>::max()) {
    return Fail(error, "declares " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than a picture can hold");
  }
  // The pixels start where the file header says, as long as that lies inside
  // the file and past the headers; otherwise right after the headers.
  std::size_t offset = HeadersEnd;
  if (h.bfOffBits >= HeadersEnd && h.bfOffBits < file.size()) offset = h.bfOffBits;
  if (file.size() - offset < static_cast<std::uint64_t>(bytes)) {
    return Fail(error, "is truncated: its " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels need " + std::to_string(bytes) + " bytes from offset " + std::to_string(offset) +
                           ", the file has " + std::to_string(file.size() - offset));
  }

  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  const std::uint8_t* pixels = file.data() + offset;
  if (!topDown) {
    out.rows.assign(pixels, pixels + bytes);  // bottom row first, as GL takes it
  } else {
    out.rows.resize(static_cast<std::size_t>(bytes));
    for (std::int64_t y = 0; y < height; ++y) {
      std::memcpy(out.rows.data() + (height - 1 - y) * stride, pixels + y * stride, static_cast<std::size_t>(stride));
    }
  }
  return true;
}

bool ReadBitmapFile(const std::string& path, std::int32_t maxSide, Bitmap& out, std::string& error) {
  // Interim: the whole file, then the parser.
  std::optional<std::vector<std::uint8_t>> file = Files::ReadFileBytes(path, std::uint64_t{1} << 31, error);
  if (!file || !ParseBitmap(*file, out, error)) return false;
  return out.width <= maxSide && out.height <= maxSide;
}

void LoadBitmapTexture(std::int16_t slot, const std::string& name, std::int16_t mipmap) {
  Form1::Panel& p = Form1::panel();
  if (!p.FileExists(name)) {
    p.MessageBox("Missing Texture: " + name, "Texture Load Error");
    return;  // the sky is drawn untextured
  }
  const std::string path = p.ProgramFolder() + "/" + name;

  // A picture that cannot be used is reported like a missing one: the sky
  // stays untextured and the viewer runs on.
  std::vector<std::uint8_t> file;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) {
      p.ReportError(path, std::string("cannot be opened: ") + std::strerror(errno), true);
      return;
    }
    // The whole file in one read; the parser never looks past what was read.
    std::fseek(in.get(), 0, SEEK_END);
    const long size = std::ftell(in.get());
    std::fseek(in.get(), 0, SEEK_SET);
    file.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const std::size_t got = std::fread(file.data(), 1, file.size(), in.get());
    if (size < 0 || std::ferror(in.get())) {
      p.ReportError(path, std::string("cannot be read: ") + std::strerror(errno), true);
      return;
    }
    file.resize(got);
  }
  Bitmap bitmap;
  std::string error;
  if (!ParseBitmap(file, bitmap, error)) {
    p.ReportError(path, error, true);
    return;
  }
  file = {};
  if (!OGL1::TextureFits(bitmap.width, bitmap.height, error)) {
    p.ReportError(path, error, true);
    return;
  }
  OGL1::UploadTexture(slot, path, bitmap.width, bitmap.height, bitmap.rows.data(), mipmap);
}

}  // namespace Terrain
