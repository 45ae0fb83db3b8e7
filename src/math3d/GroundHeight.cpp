// GroundHeight.cpp - the ground height at a map position, from a heightmap.
#include "math3d/Math3D.h"

#include "base/HeightMap.h"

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

// Whether t = u + 1 - v, rounded once to float from its exact value, is below 1.
// The float below 1 is 1 - 2^-24, and the value halfway between, 1 - 2^-25,
// rounds to 1 (a tie goes to the even neighbour, and 1 is even), so t < 1
// exactly when u - v < -2^-25. Rounding the sum in float twice gets this
// wrong near the diagonal: at (4e-8, 4e-8) u + 1 rounds to 1, and 1 - v then
// to 1 - 2^-24, although u - v is 0.
//
// The difference of two floats is decided exactly in double: s = u - v
// rounded, and err = (u - v) - s, which the two-sum steps below give without
// error (every float is a double, and a sum of doubles that neither overflows
// nor is infinite has its rounding error representable). Rounding is
// monotone and the threshold is a double, so s below or above it decides;
// only when s lands on the threshold itself does the sign of err decide.
bool BelowOne(float u, float v) {
  constexpr double Threshold = -0x1p-25;
  const double a = u, b = -static_cast<double>(v);
  const double sum = a + b;
  if (sum != Threshold) return sum < Threshold;
  const double bPart = sum - a;
  const double err = (a - (sum - bPart)) + (b - bPart);
  return err < 0.0;
}

}  // namespace

float GroundHeight(const Terrain::HeightGrid& heights, float mapX, float mapZ) {
  const auto H = [&heights](int column, int row) { return Terrain::HeightScale(heights.at(column, row)); };
  int i, j;
  float u, v;
  Cell(mapX, i, u);
  Cell(mapZ, j, v);

  // The cell is cut along its diagonal from (i, j) to (i + 1, j + 1); points
  // on the diagonal belong to the second triangle (both planes agree there).
  float hp, hq, hr, s, w;
  if (BelowOne(u, v)) {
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
