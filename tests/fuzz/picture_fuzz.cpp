// picture_fuzz.cpp - coverage-guided fuzzing of the ground picture's decoder.
//
// Each input becomes the whole content of one in-memory file, which
// Image::DecodePicture opens by name the way the loader opens terrain/ba.jpg,
// so everything on the way runs on it: the regular-file test, the walk of
// its structure, the bounds on what it declares, and the decoder of its
// format (libpng, or the toolkit's JPEG, GIF and BMP readers). A picture it
// accepts must be consistent with itself and within what its file can hold;
// a refusal must say why, in one line; and no message may reach the
// toolkit's message handler, which in the viewer prints it on standard
// error. The sanitizers abort on any out-of-bounds access or overflow, and
// libFuzzer on an allocation past its limit (tools/fuzz.sh).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MemoryFile.h"
#include "image/PictureDecoder.h"

namespace {

// The loader passes the largest texture side its GL reports, commonly this.
constexpr std::int32_t MaxSide = 16384;
// The most pixels a byte of any format read stands for: 1-bit PNG rows, 8
// pixels a byte, of which a byte of deflate data codes at most 1032.
constexpr std::uint64_t MostPixelsPerByte = 8 * 1032;

[[noreturn]] void Violation(const char* what, const Image::Picture& picture, std::size_t fileSize) {
  std::fprintf(stderr, "picture_fuzz: accepted a picture of %d x %d pixels in %zu bytes from a %zu-byte file: %s\n",
               picture.width, picture.height, picture.rows.size(), fileSize, what);
  std::abort();
}

void CheckAccepted(const Image::Picture& picture, std::size_t fileSize) {
  const std::int32_t w = picture.width, h = picture.height;
  if (w < 1 || h < 1 || w > MaxSide || h > MaxSide) Violation("a side outside 1..16384", picture, fileSize);
  const auto stride = static_cast<std::size_t>(Image::RowStride(w));
  if (picture.rows.size() != stride * static_cast<std::size_t>(h)) {
    Violation("not stride x height bytes", picture, fileSize);
  }
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > MostPixelsPerByte * fileSize) {
    Violation("more pixels than any format holds in the file", picture, fileSize);
  }
  for (std::size_t row = 0; row < static_cast<std::size_t>(h); ++row) {
    for (std::size_t at = 3 * static_cast<std::size_t>(w); at < stride; ++at) {
      if (picture.rows[row * stride + at] != 0) Violation("a padding byte not zero", picture, fileSize);
    }
  }
}

void CheckRefusal(const std::string& error, std::size_t fileSize) {
  if (error.empty() || error.find('\n') != std::string::npos) {
    std::fprintf(stderr, "picture_fuzz: a %zu-byte file was refused with \"%s\"\n", fileSize, error.c_str());
    std::abort();
  }
}

// In the viewer this message would be a line on standard error besides the
// report.
void Stray(QtMsgType, const QMessageLogContext& context, const QString& text) {
  std::fprintf(stderr, "picture_fuzz: a message reached the program's handler (%s): %s\n",
               context.category != nullptr ? context.category : "no category", qPrintable(text));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(Stray);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::MemoryFile& file = fuzz::TheFile("ba.jpg");
  fuzz::Fill(file, data, size);
  Image::Picture picture;
  std::string error;
  if (Image::DecodePicture(file.path, MaxSide, picture, error)) {
    CheckAccepted(picture, size);
  } else {
    CheckRefusal(error, size);
  }
  return 0;
}
