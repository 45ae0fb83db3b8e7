// ArcSin.cpp - an arcsine that absorbs its own failures.
#include <cmath>

#include "math3d/ArcSin.h"

namespace Motor {

float ArcSin(float x) {
  const float t = 1.0f - x * x;
  // |x| >= 1 (and NaN) would divide by zero or take the root of a negative.
  if (!(t > 0.0f)) return 9999999.0f;
  return static_cast<float>(std::atan(x / std::sqrt(static_cast<double>(t))));
}

}  // namespace Motor
