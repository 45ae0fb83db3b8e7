// Landscape.cpp - warped fractal noise, ridges on the high ground, a valley down the middle.
#include "import/Landscape.h"

#include <algorithm>
#include <cmath>

#include "format/DataFormat.h"
#include "import/Noise.h"

namespace maketerrain {
namespace {

constexpr float kRiverBed = kWaterLine - 6;

// Ridged multifractal: sharp crests where the noise crosses zero; each octave
// is weighted by the one before so detail gathers on the crests, not in the
// valleys between them. About 0..1.
float Ridged(const GradientNoise& n, float x, float y, int octaves) {
  float sum = 0, amp = 0.55f, weight = 1;
  for (int o = 0; o < octaves; ++o) {
    const float octave = static_cast<float>(o);
    float r = 1 - std::fabs(n(x + 31.7f * octave, y + 5.3f * octave));
    r = r * r * weight;
    weight = Clamp01(r * 1.8f);
    sum += amp * r;
    const float rx = 1.6f * x - 1.2f * y, ry = 1.2f * x + 1.6f * y;
    x = rx;
    y = ry;
    amp *= 0.47f;
  }
  return sum;
}

// Fractal sum damped by the slope found so far: steep parts stay smooth and
// fine detail collects on flats and in gullies, which reads as erosion.
float Eroded(const GradientNoise& n, float x, float y, int octaves) {
  float sum = 0, amp = 0.5f, dx = 0, dy = 0, freq = 1;
  for (int o = 0; o < octaves; ++o) {
    const float octave = static_cast<float>(o);
    const NoiseSample s = n.Sample(x * freq + 3.7f * octave, y * freq - 11.9f * octave);
    dx += s.dx * amp;
    dy += s.dy * amp;
    sum += amp * s.value / (1 + dx * dx + dy * dy);
    freq *= 2.0f;
    amp *= 0.5f;
  }
  return sum;
}

float Bilinear(const std::vector<float>& grid, int gridSize, float gx, float gy) {
  const int x0 = std::min(static_cast<int>(gx), gridSize - 2);
  const int y0 = std::min(static_cast<int>(gy), gridSize - 2);
  const float fx = gx - static_cast<float>(x0), fy = gy - static_cast<float>(y0);
  const float* p = &grid[static_cast<std::size_t>(y0) * gridSize + x0];
  return Lerp(Lerp(p[0], p[1], fx), Lerp(p[gridSize], p[gridSize + 1], fx), fy);
}

}  // namespace

Landscape MakeLandscape(std::uint32_t seed) {
  const int n = Format::GridSide;
  const std::uint64_t s = static_cast<std::uint64_t>(seed) << 4;
  const GradientNoise warpA(s + 1), warpB(s + 2), broad(s + 3), ridges(s + 4), detail(s + 5), meander(s + 6);

  // The broad shape and the warp vary slowly: a grid every 4 samples,
  // interpolated, costs a sixteenth of sampling them everywhere.
  constexpr int kStep = 4;
  const int g = n / kStep + 1;
  std::vector<float> warpX(static_cast<std::size_t>(g) * g), warpY(warpX.size()), shape(warpX.size());
  ForEachRow(g, [&](int gr) {
    for (int gc = 0; gc < g; ++gc) {
      const float x = static_cast<float>(gc * kStep), y = static_cast<float>(gr * kStep);
      const std::size_t i = static_cast<std::size_t>(gr) * g + gc;
      warpX[i] = 110 * Fbm(warpA, x / 520, y / 520, 4);
      warpY[i] = 110 * Fbm(warpB, x / 520, y / 520, 4);
      shape[i] = Fbm(broad, (x + warpX[i] * 0.6f) / 1000, (y + warpY[i] * 0.6f) / 1000, 4);
    }
  });

  // The valley's floor line winds across the rows and passes under the
  // centre, where the viewer starts, so the first view looks along it.
  const float centre = n / 2 - 1;
  const float sway = 130 + 90 * static_cast<float>(Uniform(seed, 1));
  const float turns = 0.9f + 0.7f * static_cast<float>(Uniform(seed, 2));
  const float tilt = (static_cast<float>(Uniform(seed, 3)) - 0.5f) * 0.5f;
  auto valleyLine = [&](float row) {
    return centre + tilt * (row - centre) + sway * std::sin(2 * kPi * turns * (row - centre) / n) +
           150 * (Fbm(meander, row / 380, 0.5f, 3) - Fbm(meander, centre / 380, 0.5f, 3));
  };

  std::vector<float> raw(static_cast<std::size_t>(n) * n);
  std::vector<float> river(raw.size());  // 1 on the valley's floor line, 0 off it
  ForEachRow(n, [&](int r) {
    const float line = valleyLine(static_cast<float>(r));
    const float width = 120 + 60 * Fbm(meander, static_cast<float>(r) / 300.0f, 7.5f, 2);
    // Deep stretches hold lakes, shallow ones a plain with the river in it.
    const float depth = 0.32f + 0.30f * Fbm(meander, static_cast<float>(r) / 420.0f, 3.3f, 2);
    for (int c = 0; c < n; ++c) {
      const float gx = static_cast<float>(c) / kStep, gy = static_cast<float>(r) / kStep;
      const float wx = Bilinear(warpX, g, gx, gy), wy = Bilinear(warpY, g, gx, gy);
      const float base = 0.5f + 0.9f * Bilinear(shape, g, gx, gy);  // about 0..1
      const float qx = static_cast<float>(c) + wx, qy = static_cast<float>(r) + wy;

      const float off = qx - line;
      const float across = off / width;
      const float valley = std::exp(-across * across);
      const float open = 1 - valley;
      const float bank = off / 9;

      const float crest = Ridged(ridges, qx / 430, qy / 430, 6);
      const float rough = Eroded(detail, qx / 310, qy / 310, 7);
      const float mountains = SmoothStep(0.25f, 0.8f, base) * open;

      const std::size_t i = static_cast<std::size_t>(r) * n + c;
      raw[i] = 0.85f * base + 0.95f * mountains * crest + 0.30f * rough * (0.35f + 0.65f * open) - depth * valley;
      river[i] = std::exp(-bank * bank);
    }
  });

  // Normalise on quantiles so a few outliers do not squeeze the rest, then
  // bend the scale so about 10% of the ground lies below the water line.
  std::vector<float> sample;
  sample.reserve(raw.size() / 16 + 1);
  for (std::size_t i = 0; i < raw.size(); i += 16) sample.push_back(raw[i]);
  std::sort(sample.begin(), sample.end());
  auto quantile = [&](double q) {
    return sample[static_cast<std::size_t>(q * static_cast<double>(sample.size() - 1))];
  };
  const float lo = quantile(0.0005), hi = quantile(0.9995);
  const float waterMark = Clamp01((quantile(0.10) - lo) / (hi - lo));
  const float gamma = std::clamp(std::log(kWaterLine / 255.0f) / std::log(std::max(waterMark, 1e-3f)), 0.5f, 2.0f);

  std::vector<float> height(raw.size());
  ForEachRow(n, [&](int r) {
    for (int c = 0; c < n; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * n + c;
      const float h = 255 * std::pow(Clamp01((raw[i] - lo) / (hi - lo)), gamma);
      // The river cuts down to a bed below the water line wherever the floor
      // is higher, so it runs unbroken from lake to lake.
      height[i] = h - river[i] * std::max(0.0f, h - kRiverBed);
    }
  });
  return LandscapeFromHeights(std::move(height), n);
}

Landscape LandscapeFromHeights(std::vector<float> height, int size) {
  constexpr float lowest = Format::ZeroByte - 32768.0f, highest = Format::ZeroByte + 32767.0f;
  Landscape land;
  land.size = size;
  land.height = std::move(height);
  land.bytes.resize(land.height.size());
  land.samples.resize(land.height.size());
  for (std::size_t i = 0; i < land.height.size(); ++i) {
    land.bytes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(land.height[i], 0.0f, 255.0f)));
    // Rounded before the zero is taken off, as the byte is: the same sample for the same byte.
    land.samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(land.height[i], lowest, highest)) -
                                                Format::ZeroByte);
  }
  return land;
}

std::vector<std::uint8_t> WideHeightmap(const Landscape& land) {
  std::vector<std::uint8_t> wide(land.samples.size() * Format::WideSampleBytes);
  for (std::size_t i = 0; i < land.samples.size(); ++i) {
    const auto sample = static_cast<std::uint16_t>(land.samples[i]);
    wide[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
    wide[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
  }
  return wide;
}

}  // namespace maketerrain
