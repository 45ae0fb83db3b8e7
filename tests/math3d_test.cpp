// Triangle normals and the ground height query.
#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <limits>

#include "base/HeightMap.h"
#include "math3d/Math3D.h"

using Math3D::Vec3;

namespace {

float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(SurfaceNormal, FacesTheSideThatSeesTheCornersCounterClockwise) {
  EXPECT_EQ(Math3D::SurfaceNormal({0, 0, 0}, {1, 0, 0}, {1, 0, 1}), (Vec3{0, -1, 0}));
  EXPECT_EQ(Math3D::SurfaceNormal({0, 0, 0}, {0, 0, 1}, {1, 0, 1}), (Vec3{0, 1, 0}));
}

TEST(SurfaceNormal, DegenerateCornersGiveTheZeroVector) {
  EXPECT_EQ(Math3D::SurfaceNormal({3, 4, 5}, {3, 4, 5}, {3, 4, 5}), (Vec3{0, 0, 0}));
  EXPECT_EQ(Math3D::SurfaceNormal({0, 0, 0}, {2, 0, 0}, {4, 0, 0}), (Vec3{0, 0, 0}));
}

TEST(SurfaceNormal, IsUnitLengthAndScaleFree) {
  const Vec3 a{-923, 1.25f, 17}, b{-923, -0.4f, 19}, c{-921, 3.1f, 19};
  const Vec3 n = Math3D::SurfaceNormal(a, b, c);
  EXPECT_NEAR(Length(n), 1.0f, 1e-6f);
  const Vec3 m = Math3D::SurfaceNormal({a.x * 4, a.y * 4, a.z * 4}, {b.x * 4, b.y * 4, b.z * 4},
                                       {c.x * 4, c.y * 4, c.z * 4});
  EXPECT_NEAR(m.x, n.x, 1e-6f);
  EXPECT_NEAR(m.y, n.y, 1e-6f);
  EXPECT_NEAR(m.z, n.z, 1e-6f);
}

// One cell with heights 5, 10, 15, 20 at (10,20), (11,20), (10,21), (11,21).
class GroundHeightTest : public ::testing::Test {
 protected:
  Terrain::HeightGrid heights;  // all zeros
  void SetUp() override {
    heights.at(10, 20) = 100;
    heights.at(11, 20) = 200;
    heights.at(10, 21) = 300;
    heights.at(11, 21) = 400;
  }
};

TEST_F(GroundHeightTest, InterpolatesOverTheTriangleOfThePosition) {
  struct Case {
    float x, z, expected;
    const char* what;
  } cases[] = {
      {10, 20, -5, "a corner gives its own height"},
      {10.5f, 20.5f, -12.5f, "the diagonal belongs to the second triangle"},
      {10.25f, 20.75f, -13.75f, "u < v: first triangle"},
      {10.75f, 20.25f, -11.25f, "u > v: second triangle"},
      {10.999f, 20, -9.995f, "approaches the next corner along x"},
      {10, 20.999f, -14.99f, "approaches the next corner along z"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Math3D::GroundHeight(heights, c.x, c.z), c.expected, 1e-4f) << c.what;
  }
}

TEST_F(GroundHeightTest, KeepsThe32BitOrderOfOperations) {
  // Heights that are not exact in binary: 137, -291, 1013, -77 over 20.
  heights.at(10, 20) = 137;   // R: 6.85
  heights.at(11, 20) = -291;  // P: -14.55
  heights.at(10, 21) = 1013;
  heights.at(11, 21) = -77;  // Q: -3.85
  // (10.7, 20.3): u = 0x1.66666p-1 > v = 0x1.3333p-2, second triangle, each
  // step rounded to float by hand:
  //   s = 1 - u = 0x1.33334p-2, w = 1 - v = 0x1.66668p-1, 1 - w = 0x1.3333p-2
  //   H(P) - H(Q) = -0x1.566668p+3, times (1 - w) = -0x1.9ae106p+1
  //   d = H(P) - that = -0x1.6ae158p+3
  //   H(P) - H(R) = -0x1.566666p+4, times s = -0x1.9ae158p+2
  //   h = d - that = -0x1.3ae158p+2
  // The same formula in double gives -0x1.3ae15ap+2, and d as
  // H(Q) + w (H(P) - H(Q)) gives -0x1.3ae15cp+2.
  EXPECT_EQ(Math3D::GroundHeight(heights, 10.7f, 20.3f), 0x1.3ae158p+2f);
}

// The triangle is chosen by u + 1 - v rounded once, from its exact value.
// Corners (0,0) and (1,1) at 0, (1,0) and (0,1) at 1: the diagonal is level at
// 0, so the second triangle gives 0 near it, while the first, from its own
// roundings, leaves a trace of the fractions.
TEST_F(GroundHeightTest, ChoosesTheTriangleFromOneRoundingOfUPlusOneMinusV) {
  heights.at(1, 0) = 20;
  heights.at(0, 1) = 20;
  struct Case {
    float x, z, expected;
    const char* what;
  } cases[] = {
      // u = v: t is exactly 1, the second triangle; s = w = 1 - 2^-24, so
      // d = 1 - 2^-24 and h = d - s = 0. (Two roundings give 1 - 2^-24 for t,
      // and the first triangle's h = 2^-24 - u, about 2e-8.)
      {4e-8f, 4e-8f, 0.0f, "on the diagonal, fractions of 4e-8"},
      // u = -2^-100, v = 2^-25: u - v is just below -2^-25, so t rounds down
      // to 1 - 2^-24, the first triangle; 1 - w rounds to 1 (a tie, to even),
      // d = 0 and h = -u = 2^-100. (u - v in one double rounds onto -2^-25,
      // the tie, which would give t = 1 and the second triangle's 0.)
      {-0x1p-100f, 0x1p-25f, -0x1p-100f, "a difference just past the tie"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Math3D::GroundHeight(heights, c.x, c.z), c.expected) << c.what;
  }
}

TEST_F(GroundHeightTest, NegativeFractionContinuesTheFirstCellsPlane) {
  heights.at(0, 0) = 20;  // 1
  heights.at(0, 1) = 40;  // 2
  heights.at(1, 1) = 60;  // 3
  // (-0.5, 0.5): cell (0, 0), u = -0.5 < v, first triangle P=(0,1) Q=(0,0) R=(1,1).
  // Its plane is 1 + u + v, which is 1 there; the second triangle's plane
  // (through (1,0) at 0) would give 3.
  EXPECT_EQ(Math3D::GroundHeight(heights, -0.5f, 0.5f), -1.0f);
}

TEST_F(GroundHeightTest, OffTheGridClampsToTheNearestEdgeAndReadsNothingOutside) {
  heights.at(2047, 10) = 140;  // 7
  heights.at(0, 10) = 60;      // 3
  heights.at(2047, 2047) = 157;
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(heights, 2047, 10), -7.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(heights, 1e9f, 10), -7.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(heights, -1.5f, 10), -3.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(heights, -1e9f, 10), -3.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(heights, 5000, 5000), -7.85f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(std::isnan(Math3D::GroundHeight(heights, nan, nan)));
  EXPECT_FALSE(std::isnan(Math3D::GroundHeight(heights, std::numeric_limits<float>::infinity(), 3)));
}

// At exactly 2047 the truncated cell would be 2047, whose far side lies off
// the grid: the query takes the last cell's far edge, where the answer is the
// edge sample's own height exactly. Steep samples sit where a cell 2047 would
// read: column 2048 of a row is column 0 of the next row in the store, and
// row 2048 lies past its end (AddressSanitizer's build reports that read), so
// a wrong read changes the answer as well.
TEST_F(GroundHeightTest, AtTheLastSampleTheLastCellsFarEdgeIsReadAndNothingPastIt) {
  heights.at(2047, 10) = 3;  // 0.15, beside 7.85 the sums do not round back to it
  heights.at(0, 11) = 157;   // "column 2048" of rows 10 and 11
  heights.at(0, 12) = 157;
  heights.at(3, 2047) = 3;
  heights.at(4, 2047) = 157;  // the other corner of the would-be cell (3, 2047)
  heights.at(2047, 2047) = 60;
  heights.at(2047, 2046) = 60;
  heights.at(2046, 2046) = 157;
  struct Case {
    float x, z, expected;
    const char* what;
  } cases[] = {
      {2047, 10, -0.15f, "x at the last column"},
      {3, 2047, -0.15f, "z at the last row"},
      {2047, 2047, -3.0f, "both: the last sample"},
  };
  for (const Case& c : cases) {
    const float got = Math3D::GroundHeight(heights, c.x, c.z);
    EXPECT_EQ(got, c.expected) << c.what << ": " << std::hexfloat << got << " not " << c.expected;
  }
}

TEST_F(GroundHeightTest, LastCellUsesTheFarCorner) {
  heights.at(2046, 2046) = 20;  // 1
  heights.at(2047, 2046) = 40;  // 2
  heights.at(2047, 2047) = 60;  // 3
  // (2046.5, 2046.5) on the diagonal: second triangle, halfway between (2046,2046) and (2047,2047).
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(heights, 2046.5f, 2046.5f), -2.0f);
}

}  // namespace
