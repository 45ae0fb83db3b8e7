// GroundHeight.cpp - the ground height at a map position, from the heightmap.
#include "math3d/Math3D.h"

#include "terrain/Terrain.h"

namespace Math3D {
namespace {

constexpr int LastCell = Terrain::MapSize - 2;  // 2046: the cell's far corner is 2047

// Splits a coordinate into its cell (truncated toward zero) and the fraction
// within it. Between -1 and 0 the truncation gives cell 0 with a negative
// fraction, which continues the plane past the edge. A coordinate whose cell
// would leave the grid (at or below -1, at or beyond 2047, or NaN) is clamped
// to the grid's nearest edge, so no sample outside the grid is ever read.
void Cell(float coord, int& cell, float& fraction) {
  if (!(coord > -1.0f)) {
    cell = 0;
    fraction = 0.0f;
  } else if (coord >= static_cast<float>(LastCell + 1)) {
    cell = LastCell;
    fraction = 1.0f;
  } else {
    cell = static_cast<int>(coord);
    fraction = coord - static_cast<float>(cell);
  }
}

float H(int column, int row) { return Terrain::HeightScale(Terrain::HeightAt(column, row)); }

}  // namespace

float GroundHeight(float mapX, float mapZ) {
  int i, j;
  float u, v;
  Cell(mapX, i, u);
  Cell(mapZ, j, v);

  // The cell is cut along its diagonal from (i, j) to (i + 1, j + 1); points
  // on the diagonal belong to the second triangle (both planes agree there).
  float hp, hq, hr, s, w;
  const float t = u + 1.0f - v;
  if (t < 1.0f) {
    hp = H(i, j + 1);
    hq = H(i, j);
    hr = H(i + 1, j + 1);
    s = u;
    w = v;
  } else {
    hp = H(i + 1, j);
    hq = H(i + 1, j + 1);
    hr = H(i, j);
    s = 1.0f - u;
    w = 1.0f - v;
  }
  const float d = hp - (1.0f - w) * (hp - hq);
  const float h = d - s * (hp - hr);
  return -h;
}

}  // namespace Math3D
