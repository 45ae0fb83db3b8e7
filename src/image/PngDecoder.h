// PngDecoder.h - PNG files to the pixel layout GL is handed, through libpng
// with handlers of its own: nothing libpng says reaches standard error, and
// no chunk but those that make the pixels is read. No GL, no Qt.
#pragma once

#include <string>

#include "image/Picture.h"

namespace Files {
class RegularFile;
}

namespace Image {

// Decodes the PNG `file` into `out`: its colours as they are coded (no
// gamma, no colour profile, alpha left out), 16-bit samples rounded to 8
// bits. The caller has checked its size against GL and against the file
// (ReadPictureLayout). Returns false, `out` untouched, and says why in
// `error` ("is damaged: " and libpng's words).
bool DecodePng(const Files::RegularFile& file, Picture& out, std::string& error);

}  // namespace Image
