// BitmapFile.h - the sky's uncompressed 24-bit BMP pictures, read field by
// field. No GL, no Qt.
#pragma once

#include <cstdint>
#include <string>

#include "image/Picture.h"

namespace Image {

// Reads the uncompressed 24-bit BMP file at `path` (the function the sky's
// loader calls): its headers first, then exactly the pixel bytes they
// declare, once they are known to be in the file and the picture is at most
// `maxSide` pixels a side. Anything not a regular file is refused before it
// is opened. Returns false, `out` untouched, and says what is wrong in
// `error`.
bool ReadBitmapFile(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error);

}  // namespace Image
