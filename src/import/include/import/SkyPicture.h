// SkyPicture.h - the sky dome's picture and the 24-bit BMP it is stored as.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace maketerrain {

// The picture wraps once around the dome: the top row is the zenith, the
// bottom row the nadir, the middle the horizon; x runs once around the
// horizon and the picture is seamless across its left and right edges.
// Above the horizon a blue gradient with soft clouds, below it a grey haze
// near the fog colour. Format_RGB888.
QImage PaintSky(std::uint32_t seed, int width = 1024, int height = 512);

// An uncompressed 24-bit BMP: 14-byte file header, 40-byte info header, then
// the rows bottom-up in blue, green, red, each padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp24(const QImage& picture);

}  // namespace maketerrain
