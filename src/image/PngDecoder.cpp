// PngDecoder.cpp - PNG files through libpng, straight into the GL layout.
#include "PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Files.h"

namespace Image {
namespace {

// What libpng's calls back share with the read. libpng ends a failed read
// with a longjmp, which runs no destructor on the way: so nothing here, and
// nothing alive in a frame it jumps over, owns memory.
struct Reading {
  const Files::RegularFile* file = nullptr;
  std::uint64_t pos = 0;
  std::string* readProblem = nullptr;  // why the file could not be read
  char message[256] = {};              // libpng's error
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* r = static_cast<Reading*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", message);
  png_longjmp(png, 1);
}

// A picture is judged by libpng's errors alone.
void OnWarning(png_structp, png_const_charp) {}

bool ReadInto(Reading& r, png_bytep data, std::size_t length) {
  std::string problem;
  if (!r.file->ReadAt(r.pos, data, length, problem)) {
    *r.readProblem = std::move(problem);
    return false;
  }
  r.pos += length;
  return true;
}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
  if (!ReadInto(*static_cast<Reading*>(png_get_io_ptr(png)), data, length)) png_error(png, "the file cannot be read");
}

// libpng's structures, destroyed however the read ends.
struct PngRead {
  explicit PngRead(Reading& r) : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning)) {
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~PngRead() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;
  png_structp png;
  png_infop info = nullptr;
};

// Whatever the colour type and depth: 8-bit samples, blue, green, red.
void AskForBgr(png_structp png, png_infop info) {
  const png_byte type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_scale_16(png);
  png_set_strip_alpha(png);  // also what expanding a palette with transparency adds
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// From setjmp to the last call into libpng. The buffers belong to the
// caller, so a longjmp back here leaves nothing to free.
bool Read(PngRead& p, Reading& r, std::vector<std::uint8_t>& rows, std::vector<png_bytep>& pointers, Picture& out) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_set_read_fn(p.png, &r, OnRead);
  // Text, profiles, time stamps and the rest are passed over unread.
  png_set_keep_unknown_chunks(p.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(p.png, p.info);
  const png_uint_32 w = png_get_image_width(p.png, p.info), h = png_get_image_height(p.png, p.info);
  AskForBgr(p.png, p.info);
  if (png_get_rowbytes(p.png, p.info) != 3 * std::size_t{w}) png_error(p.png, "rows of an unexpected layout");
  const std::size_t stride = static_cast<std::size_t>(RowStride(w));
  rows.assign(stride * h, 0);  // the padding stays zero
  pointers.resize(h);
  // The picture's bottom row goes first, so its bottom edge lies at t = 0.
  for (png_uint_32 y = 0; y < h; ++y) pointers[y] = rows.data() + stride * (h - 1 - y);
  png_read_image(p.png, pointers.data());
  out.width = static_cast<std::int32_t>(w);
  out.height = static_cast<std::int32_t>(h);
  return true;
}

}  // namespace

bool DecodePng(const Files::RegularFile& file, Picture& out, std::string& error) {
  std::string readProblem;
  Reading r;
  r.file = &file;
  r.readProblem = &readProblem;
  PngRead p(r);
  if (p.png == nullptr || p.info == nullptr) {
    error = "cannot be decoded as a picture: there is not enough memory for its decoder";
    return false;
  }
  std::vector<std::uint8_t> rows;
  std::vector<png_bytep> pointers;
  Picture picture;
  if (!Read(p, r, rows, pointers, picture)) {
    if (readProblem.rfind("cannot be read", 0) == 0) {
      error = readProblem;
    } else if (!readProblem.empty()) {
      error = "is cut short: it " + readProblem;
    } else {
      error = std::string("is damaged: ") + r.message;
    }
    return false;
  }
  picture.rows = std::move(rows);
  out = std::move(picture);
  return true;
}

}  // namespace Image
