// BitmapReader.h - the sky's texture, from an uncompressed 24-bit BMP (read by
// Image::ReadBitmapFile).
#pragma once

#include <cstdint>
#include <string>

#include "image/Picture.h"

namespace Terrain {

// A bitmap picture, in the layout GL is handed.
using Bitmap = Image::Picture;

// Loads the BMP `name` (tested relative to the working directory, read from
// the program's folder) into OGL1::TexSlot[slot]. A missing file shows
// "Missing Texture: " with the name; a file that cannot be read is reported.
// Either way start-up goes on and the slot is left as it was.
void LoadBitmapTexture(std::int16_t slot, const std::string& name, std::int16_t mipmap);

// The same for the BMP at `path`, tested and read there, and named by it.
void LoadBitmapFile(std::int16_t slot, const std::string& path, std::int16_t mipmap);

}  // namespace Terrain
