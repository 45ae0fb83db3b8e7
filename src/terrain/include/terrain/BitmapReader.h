// BitmapReader.h - the sky's uncompressed 24-bit BMP pictures and their texture.
#pragma once

#include <cstdint>
#include <string>

#include "gl/Picture.h"

namespace Terrain {

// A bitmap picture, in the layout GL is handed.
using Bitmap = OGL1::Picture;

// Reads the uncompressed 24-bit BMP file at `path` (the function the loader
// calls): its headers first, then exactly the pixel bytes they declare, once
// they are known to be in the file and the picture is at most `maxSide` pixels
// a side. Anything not a regular file is refused before it is opened. Returns
// false, `out` untouched, and says what is wrong in `error`. No GL.
bool ReadBitmapFile(const std::string& path, std::int32_t maxSide, Bitmap& out, std::string& error);

}  // namespace Terrain
