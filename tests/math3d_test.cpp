// Triangle normals and the ground height query.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math3d/Math3D.h"
#include "terrain/Terrain.h"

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
  void SetUp() override {
    std::fill(std::begin(Terrain::HeightMap), std::end(Terrain::HeightMap), std::int16_t{0});
    Terrain::HeightAt(10, 20) = 100;
    Terrain::HeightAt(11, 20) = 200;
    Terrain::HeightAt(10, 21) = 300;
    Terrain::HeightAt(11, 21) = 400;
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
    EXPECT_NEAR(Math3D::GroundHeight(c.x, c.z), c.expected, 1e-4f) << c.what;
  }
}

TEST_F(GroundHeightTest, KeepsThe32BitOrderOfOperations) {
  // d = H(P) - (1 - w)(H(P) - H(Q)); h = d - s(H(P) - H(R)), each step in float.
  const float x = 10.3f, z = 20.7f;
  const float u = x - 10.0f, v = z - 20.0f;
  const float hp = 15.0f, hq = 5.0f, hr = 20.0f;
  const float d = hp - (1.0f - v) * (hp - hq);
  const float h = d - u * (hp - hr);
  EXPECT_EQ(Math3D::GroundHeight(x, z), -h);
}

TEST_F(GroundHeightTest, NegativeFractionContinuesTheFirstCellsPlane) {
  Terrain::HeightAt(0, 0) = 20;   // 1
  Terrain::HeightAt(0, 1) = 40;   // 2
  Terrain::HeightAt(1, 1) = 60;   // 3
  // (-0.5, 0.5): cell (0, 0), u = -0.5 < v, first triangle P=(0,1) Q=(0,0) R=(1,1).
  const float d = 2.0f - (1.0f - 0.5f) * (2.0f - 1.0f);
  const float h = d - (-0.5f) * (2.0f - 3.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(-0.5f, 0.5f), -h);
}

TEST_F(GroundHeightTest, OffTheGridClampsToTheNearestEdgeAndReadsNothingOutside) {
  Terrain::HeightAt(2047, 10) = 140;  // 7
  Terrain::HeightAt(0, 10) = 60;      // 3
  Terrain::HeightAt(2047, 2047) = 157;
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(2047, 10), -7.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(1e9f, 10), -7.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(-1.5f, 10), -3.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(-1e9f, 10), -3.0f);
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(5000, 5000), -7.85f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(std::isnan(Math3D::GroundHeight(nan, nan)));
  EXPECT_FALSE(std::isnan(Math3D::GroundHeight(std::numeric_limits<float>::infinity(), 3)));
}

TEST_F(GroundHeightTest, LastCellUsesTheFarCorner) {
  Terrain::HeightAt(2046, 2046) = 20;  // 1
  Terrain::HeightAt(2047, 2046) = 40;  // 2
  Terrain::HeightAt(2047, 2047) = 60;  // 3
  // (2046.5, 2046.5) on the diagonal: second triangle, halfway between (2046,2046) and (2047,2047).
  EXPECT_FLOAT_EQ(Math3D::GroundHeight(2046.5f, 2046.5f), -2.0f);
}

}  // namespace
