// PictureLimits.cpp - the size limits every reader of this unit applies:
// the largest side, and the bytes a picture's file must hold for what it
// declares.
#include "image/PictureLimits.h"

#include <algorithm>

#include "PictureLayout.h"

namespace Image {

bool TextureFits(std::int32_t width, std::int32_t height, std::int32_t max, std::string& problem) {
  if (width >= 1 && height >= 1 && width <= max && height <= max) return true;
  problem = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; this OpenGL takes at most " +
            std::to_string(max) + " x " + std::to_string(max);
  return false;
}

bool LayoutFits(const PictureLayout& layout, std::int32_t maxSide, std::string& error) {
  const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
  if (layout.width < 1 || layout.height < 1) {
    error = "declares no pixels (" + size + ")";
    return false;
  }
  const auto side = [](std::int64_t s) { return static_cast<std::int32_t>(std::min<std::int64_t>(s, INT32_MAX)); };
  if (!TextureFits(side(layout.width), side(layout.height), maxSide, error)) return false;
  if (layout.dataBytes >= layout.leastBytes) return true;
  error = "declares " + size + " pixels in " + std::to_string(layout.dataBytes) + " bytes of " +
          FormatName(layout.format) + " data; that many pixels take at least " + std::to_string(layout.leastBytes);
  return false;
}

}  // namespace Image
