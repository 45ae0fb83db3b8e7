// GroundPicture.cpp - height bands, slope rock, forest patches and baked hill-shading.
#include "GroundPicture.h"

#include <algorithm>
#include <cmath>

#include "Colour.h"
#include "Noise.h"

namespace maketerrain {
namespace {

// The real relief is 12.75 units over 1800: drawn true to scale the shading
// would be flat. One byte step is treated as this many sample widths of
// height (the true figure is 0.05).
constexpr float kRelief = 0.9f;

// Towards the light: from the north-west (the top left of the picture), 40 degrees up.
const float kLightX = -0.5417f, kLightY = -0.5417f, kLightZ = 0.6428f;

constexpr Rgb kDeepWater{0.07f, 0.17f, 0.27f};
constexpr Rgb kShallowWater{0.20f, 0.36f, 0.42f};
constexpr Rgb kWetSand{0.47f, 0.44f, 0.34f};
constexpr Rgb kSand{0.70f, 0.65f, 0.50f};
constexpr Rgb kMeadow{0.37f, 0.46f, 0.22f};
constexpr Rgb kGrass{0.40f, 0.44f, 0.25f};
constexpr Rgb kHeath{0.52f, 0.49f, 0.34f};
constexpr Rgb kForest{0.16f, 0.27f, 0.12f};
constexpr Rgb kRock{0.49f, 0.46f, 0.42f};
constexpr Rgb kTop{0.83f, 0.83f, 0.84f};

}  // namespace

QImage PaintGround(const Landscape& land, std::uint32_t seed) { return PaintGround(land, seed, GroundStyle{}); }

QImage PaintGround(const Landscape& land, std::uint32_t seed, const GroundStyle& style) {
  const float waterLine = style.waterLine;
  const int n = land.size;
  const std::uint64_t s = (static_cast<std::uint64_t>(seed) << 4) + 9;
  const GradientNoise woods(s), tint(s + 1), grain(s + 2);
  QImage image(n, n, QImage::Format_RGB888);

  ForEachRow(n, [&](int r) {
    uchar* line = image.scanLine(r);
    const int up = std::max(r - 1, 0), down = std::min(r + 1, n - 1);
    for (int c = 0; c < n; ++c) {
      if (!style.inArea.empty() && style.inArea[static_cast<std::size_t>(r) * n + c] == 0) {
        std::fill_n(line + 3 * c, 3, kPaddingGrey);
        continue;
      }
      const int left = std::max(c - 1, 0), right = std::min(c + 1, n - 1);
      const float h = land.At(c, r);
      // Height change per sample, central differences (one-sided at the border).
      const float gx = (land.At(right, r) - land.At(left, r)) / static_cast<float>(right - left);
      const float gy = (land.At(c, down) - land.At(c, up)) / static_cast<float>(down - up);
      const float slope = std::sqrt(gx * gx + gy * gy);

      const float x = static_cast<float>(c), y = static_cast<float>(r);
      const float variety = tint(x / 90, y / 90) * 0.6f + tint(x / 23, y / 23) * 0.4f;
      const float fine = grain(x / 3.1f, y / 3.1f);

      Rgb colour;
      float lit = 1;
      if (h < waterLine) {
        colour = Mix(kShallowWater, kDeepWater, SmoothStep(0, 30, waterLine - h));
        colour = Scale(colour, 1 + 0.04f * variety);
      } else {
        const float above = h - waterLine;
        // Shore, then grass that dries out with height.
        colour = Mix(kWetSand, kSand, SmoothStep(0, 3, above));
        Rgb green = Mix(kMeadow, kGrass, SmoothStep(30, 90, above + 25 * variety));
        green = Mix(green, kHeath, SmoothStep(95, 135, above + 20 * variety));
        colour = Mix(colour, green, SmoothStep(3, 6, above + 2 * variety + 1.5f * slope));

        // Forest in patches on the lower, gentler slopes, ragged at the edge.
        const float stand = Fbm(woods, x / 170, y / 170, 5) + 0.10f * woods(x / 11, y / 11) - (above - 50) / 400;
        const float forestable = SmoothStep(8, 14, above) * (1 - SmoothStep(100, 125, above)) *
                                 (1 - SmoothStep(1.2f, 2.2f, slope));
        const float forest = SmoothStep(-0.02f, 0.12f, stand) * forestable;
        colour = Mix(colour, Scale(kForest, 1 + 0.25f * fine), forest);

        // Bare rock on steep ground and on the high crests, light tops above.
        const float rock = std::max(SmoothStep(1.6f, 2.8f, slope + 0.5f * variety),
                                    SmoothStep(120, 150, above + 15 * variety));
        colour = Mix(colour, Scale(kRock, 1 + 0.12f * variety + 0.08f * fine), rock);
        colour = Mix(colour, kTop, SmoothStep(145, 160, above + 8 * variety) * (1 - SmoothStep(2.0f, 3.5f, slope)));

        colour = Scale(colour, 1 + 0.06f * variety + 0.05f * fine);

        const float nx = -gx * kRelief, ny = -gy * kRelief;
        const float lambert = std::max(0.0f,
                                       (nx * kLightX + ny * kLightY + kLightZ) / std::sqrt(nx * nx + ny * ny + 1));
        lit = 0.30f + 0.70f * lambert / kLightZ;  // level ground keeps its colour
      }

      PutPixel(line + 3 * c, Scale(colour, lit));
    }
  });
  return image;
}

}  // namespace maketerrain
