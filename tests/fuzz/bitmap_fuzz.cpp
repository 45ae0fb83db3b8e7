// bitmap_fuzz.cpp - coverage-guided fuzzing of the sky bitmap reader.
//
// Each input becomes the whole content of one in-memory file, and the reader
// opens it by name the way the loader opens terrain/sky.bmp, so every check
// on the way (the regular-file test, the header reads, the bounded pixel
// read) runs on it. A picture the reader accepts must be consistent with
// itself and with the file; anything else aborts, and the sanitizers abort on
// any out-of-bounds access or overflow meanwhile.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "MemoryFile.h"
#include "image/BitmapFile.h"

namespace {

// The loader passes the largest texture side its GL reports: commonly 16384,
// and a GL without a practical limit leaves the reader's own overflow checks
// as the only guard.
constexpr std::int32_t MaxSides[] = {16384, std::numeric_limits<std::int32_t>::max()};
constexpr std::size_t FileHeadersSize = 54;  // the smallest BMP that holds pixels has both headers

[[noreturn]] void Violation(const char* what, const Image::Picture& picture, std::int32_t maxSide,
                            std::size_t fileSize) {
  std::fprintf(stderr,
               "bitmap_fuzz: accepted a picture of %d x %d pixels in %zu bytes from a %zu-byte file, "
               "at most %d a side: %s\n",
               picture.width, picture.height, picture.rows.size(), fileSize, maxSide, what);
  std::abort();
}

void CheckAccepted(const Image::Picture& picture, std::int32_t maxSide, std::size_t fileSize) {
  if (picture.width < 1 || picture.height < 1) Violation("a side below 1 pixel", picture, maxSide, fileSize);
  if (picture.width > maxSide || picture.height > maxSide) {
    Violation("a side over the limit", picture, maxSide, fileSize);
  }
  const auto declared = static_cast<std::uint64_t>(Image::RowStride(picture.width)) * picture.height;
  if (picture.rows.size() != declared) Violation("not stride x height bytes", picture, maxSide, fileSize);
  // Every pixel byte comes from the file, after its headers.
  if (fileSize < FileHeadersSize || picture.rows.size() > fileSize - FileHeadersSize) {
    Violation("more pixel bytes than the file holds", picture, maxSide, fileSize);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::MemoryFile& file = fuzz::TheFile("sky.bmp");
  fuzz::Fill(file, data, size);
  for (const std::int32_t maxSide : MaxSides) {
    Image::Picture picture;
    std::string error;
    if (Image::ReadBitmapFile(file.path, maxSide, picture, error)) {
      CheckAccepted(picture, maxSide, size);
    } else if (error.empty()) {
      std::fprintf(stderr, "bitmap_fuzz: a %zu-byte file was refused without a reason\n", size);
      std::abort();
    }
  }
  return 0;
}
