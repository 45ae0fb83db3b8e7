// Picture.h - a decoded picture in the layout GL is handed. No GL.
#pragma once

#include <cstdint>
#include <vector>

namespace Image {

// Rows bottom first, 3 bytes a pixel in blue-green-red order, each row padded
// with zeros to 4 bytes.
struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> rows;
};
constexpr std::int64_t RowStride(std::int64_t width) { return (3 * width + 3) / 4 * 4; }

}  // namespace Image
