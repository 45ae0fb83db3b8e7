// PictureLimits.h - how large a picture may be, for every reader of this
// unit: the largest side (what the caller's GL takes) and the most bytes a
// pixel array may take. How few bytes a format codes a picture of a given size
// in, against which a file's coded data is judged, is told by the walks of
// PictureLayout.cpp and judged in PictureLimits.cpp. No GL.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace Image {

// The pixel array's size, like every size GL is handed, is a 32-bit signed number.
constexpr std::uint64_t MaxPixelBytes = std::numeric_limits<std::int32_t>::max();

// Whether a texture of this size fits a GL whose largest side is `maxSide`
// (OGL1::MaxTextureSize()); sizes below 1 never fit. When it does not,
// `problem` says so with the limit. The readers ask before they read the
// pixels.
bool TextureFits(std::int32_t width, std::int32_t height, std::int32_t maxSide, std::string& problem);

}  // namespace Image
