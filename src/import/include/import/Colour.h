// Colour.h - linear 0..1 colours and how they go into an RGB888 pixel.
#pragma once

#include <cmath>
#include <cstdint>

#include "import/Noise.h"

namespace maketerrain {

struct Rgb {
  float r, g, b;
};

inline Rgb Mix(Rgb a, Rgb b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }
inline Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Clamped and rounded into three bytes, red first.
inline void PutPixel(std::uint8_t* px, Rgb c) {
  px[0] = static_cast<std::uint8_t>(std::lround(255 * Clamp01(c.r)));
  px[1] = static_cast<std::uint8_t>(std::lround(255 * Clamp01(c.g)));
  px[2] = static_cast<std::uint8_t>(std::lround(255 * Clamp01(c.b)));
}

}  // namespace maketerrain
