// Noise.h - seeded 2D gradient noise, the raw material of the landscape and the clouds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace maketerrain {

inline constexpr float kPi = 3.14159265358979f;

// splitmix64: the one random source, so a seed gives the same data everywhere
// (the standard distributions are not portable between libraries).
inline std::uint64_t Mix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A uniform value in [0, 1) drawn from a seed and a stream number.
inline double Uniform(std::uint64_t seed, std::uint64_t stream) {
  return static_cast<double>(Mix64(seed * 0x100000001B3ull + stream) >> 11) * 0x1.0p-53;
}

struct NoiseSample {
  float value;   // about -1..1
  float dx, dy;  // partial derivatives per unit of the input coordinates
};

// Perlin-style gradient noise on the integer lattice with a quintic fade, so
// the value and its first derivatives are continuous. The lattice hash has no
// period: large pictures show no repeats.
class GradientNoise {
 public:
  explicit GradientNoise(std::uint64_t seed) : seed_(static_cast<std::uint32_t>(Mix64(seed))) {
    for (int i = 0; i < kDirections; ++i) {
      const double a = (i + 0.5) * (2.0 * 3.14159265358979323846 / kDirections);
      gx_[i] = static_cast<float>(std::cos(a));
      gy_[i] = static_cast<float>(std::sin(a));
    }
  }

  float operator()(float x, float y) const { return Sample(x, y).value; }

  NoiseSample Sample(float x, float y) const {
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const std::int32_t ix = static_cast<std::int32_t>(fx0), iy = static_cast<std::int32_t>(fy0);
    const float fx = x - fx0, fy = y - fy0;
    const int h00 = Hash(ix, iy), h10 = Hash(ix + 1, iy);
    const int h01 = Hash(ix, iy + 1), h11 = Hash(ix + 1, iy + 1);
    const float a = gx_[h00] * fx + gy_[h00] * fy;
    const float b = gx_[h10] * (fx - 1) + gy_[h10] * fy;
    const float c = gx_[h01] * fx + gy_[h01] * (fy - 1);
    const float d = gx_[h11] * (fx - 1) + gy_[h11] * (fy - 1);
    const float u = Fade(fx), v = Fade(fy);
    const float du = FadeSlope(fx), dv = FadeSlope(fy);
    const float k = a - b - c + d;
    NoiseSample s;
    s.value = kScale * (a + u * (b - a) + v * (c - a) + u * v * k);
    s.dx = kScale * (gx_[h00] + u * (gx_[h10] - gx_[h00]) + v * (gx_[h01] - gx_[h00]) +
                     u * v * (gx_[h00] - gx_[h10] - gx_[h01] + gx_[h11]) + du * ((b - a) + v * k));
    s.dy = kScale * (gy_[h00] + u * (gy_[h10] - gy_[h00]) + v * (gy_[h01] - gy_[h00]) +
                     u * v * (gy_[h00] - gy_[h10] - gy_[h01] + gy_[h11]) + dv * ((c - a) + u * k));
    return s;
  }

 private:
  static constexpr int kDirections = 64;
  // Gradient noise peaks near 0.7; scaled so octaves sum to about -1..1.
  static constexpr float kScale = 1.4f;

  static float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  static float FadeSlope(float t) { return 30 * t * t * (t * (t - 2) + 1); }

  int Hash(std::int32_t x, std::int32_t y) const {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed_;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<int>(h & (kDirections - 1));
  }

  std::uint32_t seed_;
  float gx_[kDirections];
  float gy_[kDirections];
};

// Plain fractal sum; each octave is rotated so the lattice axes never line up.
inline float Fbm(const GradientNoise& n, float x, float y, int octaves) {
  float sum = 0, amp = 0.5f;
  for (int o = 0; o < octaves; ++o) {
    const float octave = static_cast<float>(o);
    sum += amp * n(x + 17.3f * octave, y - 9.1f * octave);
    const float rx = 1.6f * x - 1.2f * y, ry = 1.2f * x + 1.6f * y;  // x2, rotated ~37 degrees
    x = rx;
    y = ry;
    amp *= 0.5f;
  }
  return sum;
}

inline float Clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }

inline float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Runs body(row) for every row in [0, rows) on all cores. Rows are handed out
// interleaved so the threads finish together; each row's result depends on the
// row alone, so the output is the same for any number of threads.
template <typename Body>
void ForEachRow(int rows, const Body& body) {
  const unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers;
  for (unsigned w = 1; w < cores; ++w) {
    workers.emplace_back([&, w] {
      for (int r = static_cast<int>(w); r < rows; r += static_cast<int>(cores)) body(r);
    });
  }
  for (int r = 0; r < rows; r += static_cast<int>(cores)) body(r);
  for (auto& t : workers) t.join();
}

}  // namespace maketerrain
