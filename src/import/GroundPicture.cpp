// GroundPicture.cpp - height bands, slope rock, forest patches and baked hill-shading,
// or the fixed scale of true heights, shaded from the true slopes.
#include "import/GroundPicture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "import/Colour.h"
#include "import/Noise.h"

namespace maketerrain {
namespace {

// The real relief is 12.75 units over 1800: drawn true to scale the shading
// would be flat. One byte step is treated as this many sample widths of
// height (the true figure is 0.05).
constexpr float kRelief = 0.9f;

// Ground coloured by true height is shaded from its true slopes, made this
// much steeper so that gentle hills read too.
constexpr double kTrueRelief = 2;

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

// The fixed scale of true heights: a colour at each height, blended between.
struct Stop {
  double metres;
  Rgb colour;
};
constexpr std::array<Stop, 9> kLandStops{{
    {0, {0.27f, 0.47f, 0.25f}},     // lowland green near the sea
    {200, {0.38f, 0.55f, 0.28f}},   // green
    {500, {0.62f, 0.64f, 0.36f}},   // yellow-green of the hills
    {900, {0.64f, 0.54f, 0.35f}},   // light brown
    {1600, {0.52f, 0.40f, 0.27f}},  // brown
    {2300, {0.50f, 0.45f, 0.41f}},  // rock
    {3200, {0.60f, 0.58f, 0.57f}},  // light rock
    {3800, {0.93f, 0.94f, 0.96f}},  // snow from about 3500 m, whole above 3800
    {9000, {0.97f, 0.97f, 0.99f}},
}};
constexpr std::array<Stop, 5> kWaterStops{{
    {0, {0.36f, 0.56f, 0.74f}},
    {50, {0.22f, 0.42f, 0.64f}},
    {200, {0.13f, 0.29f, 0.52f}},
    {1000, {0.08f, 0.19f, 0.40f}},
    {5000, {0.04f, 0.10f, 0.26f}},
}};

template <std::size_t N>
Rgb Along(const std::array<Stop, N>& stops, double metres) {
  if (!(metres > stops.front().metres)) return stops.front().colour;  // NaN too
  for (std::size_t i = 1; i < N; ++i) {
    if (metres < stops[i].metres) {
      const double t = (metres - stops[i - 1].metres) / (stops[i].metres - stops[i - 1].metres);
      return Mix(stops[i - 1].colour, stops[i].colour, static_cast<float>(t));
    }
  }
  return stops.back().colour;
}

// The land's colour on the byte scale, `above` levels over the water line:
// shore, grass drying out with height, forest patches, rock and pale tops.
Rgb ByteScaleLand(float above, float slope, float x, float y, const GradientNoise& woods, float variety, float fine) {
  Rgb colour = Mix(kWetSand, kSand, SmoothStep(0, 3, above));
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
  return Scale(colour, 1 + 0.06f * variety + 0.05f * fine);
}

// The light on ground that rises by gx, gy sample widths a sample.
float Lit(float gx, float gy) {
  const float nx = -gx, ny = -gy;
  const float lambert = std::max(0.0f, (nx * kLightX + ny * kLightY + kLightZ) / std::sqrt(nx * nx + ny * ny + 1));
  return 0.30f + 0.70f * lambert / kLightZ;  // level ground keeps its colour
}

}  // namespace

Rgb LandColour(double metres) { return Along(kLandStops, metres); }
Rgb WaterColour(double depth) { return Along(kWaterStops, depth); }

QImage PaintGround(const Landscape& land, std::uint32_t seed) { return PaintGround(land, seed, GroundStyle{}); }

QImage PaintGround(const Landscape& land, std::uint32_t seed, const GroundStyle& style) {
  const float waterLine = style.waterLine;
  const std::optional<TrueHeights> metres = style.trueHeights;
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
      const double above = metres ? (h - metres->seaLevel) / metres->perMetre : 0;

      const float x = static_cast<float>(c), y = static_cast<float>(r);
      const float variety = tint(x / 90, y / 90) * 0.6f + tint(x / 23, y / 23) * 0.4f;
      const float fine = grain(x / 3.1f, y / 3.1f);

      // Water lies flat and unshaded; the land is lit from the north-west.
      Rgb colour;
      float lit = 1;
      if (h < waterLine) {
        colour = metres ? WaterColour(-above)
                        : Scale(Mix(kShallowWater, kDeepWater, SmoothStep(0, 30, waterLine - h)), 1 + 0.04f * variety);
      } else {
        const float slope = std::sqrt(gx * gx + gy * gy);
        colour = metres ? LandColour(above) : ByteScaleLand(h - waterLine, slope, x, y, woods, variety, fine);
        const float relief = metres ? static_cast<float>(kTrueRelief / metres->perMetre / metres->stepMetres) : kRelief;
        lit = Lit(gx * relief, gy * relief);
      }
      PutPixel(line + 3 * c, Scale(colour, lit));
    }
  });
  return image;
}

}  // namespace maketerrain
