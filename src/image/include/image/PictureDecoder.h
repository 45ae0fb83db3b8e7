// PictureDecoder.h - the ground picture's decoder. No GL.
#pragma once

#include <cstdint>
#include <string>

#include "image/Picture.h"

namespace Image {

// Decodes a picture file (JPEG, PNG, GIF or BMP, told apart by content; any
// other format is refused by its name) at most `maxSide` pixels a side. Only
// a regular file is opened, and never so that it blocks. Its structure is
// walked first (src/image/PictureLayout.h): a file cut short, one larger than
// `maxSide`, and one that declares more pixels than its data can hold are
// refused before a decoder is handed it, so no picture costs more memory
// than its file justifies. One whose decoder filled in damaged data is
// refused like one that cannot be decoded. Returns false, `out` untouched,
// and says why in `error`, in one line; nothing goes to standard error.
bool DecodePicture(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error);

}  // namespace Image
