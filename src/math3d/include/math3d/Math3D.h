// Math3D.h - triangle normals and the interpolated ground height.
//
// CONVENTIONS
//   - Every quantity is a 32-bit float, and every intermediate result is
//     rounded to a 32-bit float in the order written (the build turns off
//     fused multiply-add, so the compiler keeps that order).
//   - Square roots are taken in 64-bit precision and rounded back.
//   - Nothing here calls GL; everything is a pure function of its arguments
//     (GroundHeight reads the heightmap it is handed).
#pragma once

#include "base/HeightMap.h"

namespace Math3D {

struct Vec3 {
  float x, y, z;
};

inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Unit normal of the triangle a, b, c: the side from which the corners are seen
// counter-clockwise. The zero vector when the corners span no triangle.
Vec3 SurfaceNormal(Vec3 a, Vec3 b, Vec3 c);

// Ground height at a map position (column, row coordinates of the heightmap),
// interpolated over one triangle of its cell and returned negated, in the sense
// of the viewer's stored y. A position whose cell leaves the grid is clamped
// into it first, so the query never reads outside the heightmap.
float GroundHeight(const Terrain::HeightGrid& heights, float mapX, float mapZ);

}  // namespace Math3D
