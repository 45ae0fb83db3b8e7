// SkyPicture.cpp - gradient, clouds on a flat layer overhead, haze below the horizon.
#include "import/SkyPicture.h"

#include <algorithm>
#include <cmath>

#include "import/Colour.h"
#include "import/Noise.h"

namespace maketerrain {
namespace {

constexpr Rgb kZenith{0.20f, 0.38f, 0.74f};
constexpr Rgb kHigh{0.46f, 0.63f, 0.87f};
constexpr Rgb kHorizon{0.76f, 0.81f, 0.87f};
constexpr Rgb kFog{0.60f, 0.60f, 0.60f};  // the viewer's fog colour
// Right at the horizon the sky thickens towards the fog, so the line where the
// fogged ground meets the sky stays soft.
constexpr Rgb kHorizonHaze{(kHorizon.r + kFog.r) / 2, (kHorizon.g + kFog.g) / 2, (kHorizon.b + kFog.b) / 2};
constexpr Rgb kCloudLit{0.97f, 0.97f, 0.98f};
constexpr Rgb kCloudShade{0.70f, 0.73f, 0.79f};

// Cloud noise sampled with fewer octaves where one pixel covers a lot of
// cloud layer (near the horizon), so the far clouds do not turn to grit.
float CloudNoise(const GradientNoise& n, float x, float y, float footprint) {
  float sum = 0, amp = 0.5f, wavelength = 1;
  for (int o = 0; o < 6; ++o) {
    const float keep = SmoothStep(2 * footprint, 4 * footprint, wavelength);
    if (keep <= 0) break;
    const float octave = static_cast<float>(o);
    sum += keep * amp * n(x / wavelength + 13.1f * octave, y / wavelength - 7.7f * octave);
    wavelength *= 0.5f;
    amp *= 0.5f;
  }
  return sum;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

QImage PaintSky(std::uint32_t seed, int width, int height) {
  const GradientNoise clouds((static_cast<std::uint64_t>(seed) << 4) + 12);
  constexpr float kCloudSize = 1.4f;  // of the cloud layer's height above the eye
  QImage image(width, height, QImage::Format_RGB888);
  const float w = static_cast<float>(width), h = static_cast<float>(height);

  ForEachRow(height, [&](int y) {
    uchar* line = image.scanLine(y);
    const float t = 1 - (static_cast<float>(y) + 0.5f) / h;  // 1 at the zenith, as the dome maps it
    const float elevation = (t - 0.5f) * kPi;
    const float up = std::sin(elevation);
    for (int x = 0; x < width; ++x) {
      Rgb colour;
      if (up >= 0) {
        const float k = elevation / (kPi / 2);
        colour = Mix(Mix(kHorizon, kHigh, SmoothStep(0, 0.35f, k)), kZenith, SmoothStep(0.25f, 1, k));

        // Clouds on a flat layer: a direction meets it at this distance (in
        // layer heights). Sampling it by the direction's azimuth makes the
        // picture wrap without a seam.
        const float azimuth = (static_cast<float>(x) + 0.5f) / w * 2 * kPi;
        const float reach = std::cos(elevation) / (up + 0.05f);
        const float footprint = std::max(reach * 2 * kPi / w, kPi / h / ((up + 0.05f) * (up + 0.05f))) / kCloudSize;
        const float cx = reach * std::cos(azimuth) / kCloudSize, cy = reach * std::sin(azimuth) / kCloudSize;
        const float density = CloudNoise(clouds, cx, cy, footprint);
        const float threshold = -0.20f + 0.45f * up;  // fewer clouds towards the zenith
        const float cover = SmoothStep(threshold, threshold + 0.45f, density) * SmoothStep(0.01f, 0.14f, up);
        const Rgb cloud = Mix(kCloudLit, kCloudShade, SmoothStep(0.15f, 0.6f, density - threshold) * 0.7f);
        colour = Mix(colour, Mix(cloud, kHorizon, 1 - SmoothStep(0.02f, 0.3f, up)), 0.9f * cover);
        colour = Mix(kHorizonHaze, colour, SmoothStep(0, 0.12f, up));
      } else {
        // Below the horizon only haze: it shows past the terrain's edge, where
        // the fog has already swallowed the ground.
        colour = Mix(kHorizonHaze, kFog, SmoothStep(0, 0.1f, -up));
        colour = Mix(colour, Rgb{0.55f, 0.55f, 0.55f}, SmoothStep(0.3f, 1, -up));
      }
      PutPixel(line + 3 * x, colour);
    }
  });
  return image;
}

std::vector<std::uint8_t> EncodeBmp24(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  const auto width = static_cast<std::uint32_t>(rgb.width());
  const auto height = static_cast<std::uint32_t>(rgb.height());
  const std::uint32_t rowBytes = (3 * width + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * height;
  constexpr std::uint32_t kHeaders = 14 + 40;
  constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

  std::vector<std::uint8_t> out;
  out.reserve(kHeaders + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, kHeaders + pixelBytes, 4);  // bfSize
  PutLe(out, 0, 2);                      // bfReserved1
  PutLe(out, 0, 2);                      // bfReserved2
  PutLe(out, kHeaders, 4);               // bfOffBits
  PutLe(out, 40, 4);                     // biSize
  PutLe(out, width, 4);                  // biWidth
  PutLe(out, height, 4);                 // biHeight: positive, rows bottom-up
  PutLe(out, 1, 2);                      // biPlanes
  PutLe(out, 24, 2);                     // biBitCount
  PutLe(out, 0, 4);                      // biCompression: none
  PutLe(out, pixelBytes, 4);             // biSizeImage
  PutLe(out, kPixelsPerMetre, 4);        // biXPelsPerMeter
  PutLe(out, kPixelsPerMetre, 4);        // biYPelsPerMeter
  PutLe(out, 0, 4);                      // biClrUsed
  PutLe(out, 0, 4);                      // biClrImportant

  for (int y = rgb.height() - 1; y >= 0; --y) {
    const uchar* line = rgb.constScanLine(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      out.push_back(line[3 * x + 2]);
      out.push_back(line[3 * x + 1]);
      out.push_back(line[3 * x]);
    }
    for (std::uint32_t pad = 3 * width; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace maketerrain
