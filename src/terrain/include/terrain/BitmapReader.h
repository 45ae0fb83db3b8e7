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

// Loads the BMP `name` (tested relative to the working directory, read from
// the program's folder) into OGL1::TexSlot[slot]. A missing file shows
// "Missing Texture: " with the name; a file that cannot be read is reported.
// Either way start-up goes on and the slot is left as it was.
void LoadBitmapTexture(std::int16_t slot, const std::string& name, std::int16_t mipmap);

// The same for the BMP at `path`, tested and read there, and named by it.
void LoadBitmapFile(std::int16_t slot, const std::string& path, std::int16_t mipmap);

}  // namespace Terrain
