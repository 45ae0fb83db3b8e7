// SurfaceNormal.cpp - unit normal of a triangle, in 32-bit steps.
#include "math3d/Math3D.h"

#include <cmath>

namespace Math3D {

Vec3 SurfaceNormal(Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 u{a.x - b.x, a.y - b.y, a.z - b.z};
  const Vec3 v{b.x - c.x, b.y - c.y, b.z - c.z};
  const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float squares = (n.x * n.x + n.y * n.y) + n.z * n.z;
  float len = static_cast<float>(std::sqrt(static_cast<double>(squares)));
  if (len == 0.0f) len = 1.0f;  // no triangle: the zero vector comes back as it is
  return {n.x / len, n.y / len, n.z / len};
}

}  // namespace Math3D
