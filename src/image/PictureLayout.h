// PictureLayout.h - what a picture file's own structure declares, read
// before any decoder is handed it. No GL, no Qt.
//
// A decoder allocates for the pixels a header declares before it reads them,
// so a small file that declares a huge picture costs the memory and time of a
// huge one. The walks here read a file's structure (JPEG segments and scans,
// PNG chunks, GIF blocks, BMP rows and runs) without decoding a pixel: they
// refuse a file whose structure runs past its end, and say how many bytes of
// coded pixel data it holds and how few bytes its declared pixels take at
// the format's best compression, so that a picture its own file cannot hold
// is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <string>

namespace Files {
class RegularFile;
}

namespace Image {

// The formats a ground picture may have, told apart by their first bytes.
enum class PictureFormat { Jpeg, Png, Gif, Bmp, Other };

// "JPEG", "PNG", "GIF", "BMP"; "" for Other.
const char* FormatName(PictureFormat format);

struct PictureLayout {
  PictureFormat format = PictureFormat::Other;
  // The pixels a decoder allocates for: the frame of a JPEG, the header's
  // size of a PNG or BMP, the logical screen of a GIF.
  std::int64_t width = 0, height = 0;
  // The bytes of coded pixel data in the file, and the fewest that
  // width x height pixels take in this format.
  std::int64_t dataBytes = 0, leastBytes = 0;
};

// Walks `file` as the format its first bytes name. Returns why it is refused
// ("is cut short: ...", "is damaged: ...", "is empty", ...), or "" with
// `layout` filled in; a file of any other format gets format Other and is
// not walked. Reads the file in small windows, whatever its size.
std::string ReadPictureLayout(const Files::RegularFile& file, PictureLayout& layout);

// Whether the pixels `layout` declares fit GL (`maxSide`, by TextureFits) and
// its file: the coded data must be at least what they take at the format's
// best compression. Told from the structure alone, before anything is
// allocated for them; when they do not fit, `error` says why. With the other
// limits, in PictureLimits.cpp.
bool LayoutFits(const PictureLayout& layout, std::int32_t maxSide, std::string& error);

}  // namespace Image
