// The terrain mesh's vertex stream, without GL.
#include <gtest/gtest.h>

#include "base/HeightMap.h"
#include "terrain/Mesh.h"

namespace {

using Math3D::Vec3;
using Terrain::MeshVertex;

// --- vertex stream ---

class VertexStreamTest : public ::testing::Test {
 protected:
  Terrain::HeightGrid heights;
  void Fill(int (*height)(int c, int r)) {
    // The whole map is written, not just the drawn square, because the normals read past it: the
    // last strip's B row is 1948 and its normals reach row 1950.
    for (int r = 0; r < Terrain::MapSize; ++r)
      for (int c = 0; c < Terrain::MapSize; ++c) heights.at(c, r) = static_cast<std::int16_t>(height(c, r));
  }
  // Results lie in -98 to 157, so the cast in Fill loses nothing. The % 31 term makes the ground
  // uneven, so a normal or height taken from the wrong point is likely to show. At (100, 100): 700
  // + 1300 + 18 = 2018, % 256 = 226, less 98 = 128.
  static int Crafted(int c, int r) { return (c * 7 + r * 13 + (c * r) % 31) % 256 - 98; }
};

TEST_F(VertexStreamTest, FirstAndLastVerticesAndSize) {
  Fill(Crafted);
  const std::vector<MeshVertex> stream = Terrain::VertexStream(heights);
  // Strips start at rows 100, 102 to 1946, which makes 924; each has 924 columns of two vertices:
  // 924 * 1848 = 1,707,552.
  ASSERT_EQ(stream.size(), 1'707'552u);

  const MeshVertex& first = stream.front();
  EXPECT_EQ(first.normal,
            Math3D::SurfaceNormal(Terrain::GridPoint(heights, 100, 100), Terrain::GridPoint(heights, 100, 102),
                                  Terrain::GridPoint(heights, 102, 102)));
  // 100 / 2048, and t is 1 - 100 / 2048. Both are exact in a float, so plain equality holds.
  EXPECT_EQ(first.s, 0.048828125f);
  EXPECT_EQ(first.t, 0.951171875f);
  EXPECT_EQ(first.position, (Vec3{-923, Terrain::HeightScale(heights.at(100, 100)), -923}));

  const MeshVertex& last = stream.back();  // vertex B of column 1946 in strip 1946
  EXPECT_EQ(last.s, 0.9501953125f);
  EXPECT_EQ(last.t, 0.048828125f);
  // x is 1946 - 1023 and z is 1948 - 1023: a B vertex lies two rows beyond its strip's own row.
  EXPECT_EQ(last.position, (Vec3{923, Terrain::HeightScale(heights.at(1946, 1948)), 925}));
}

// The normals are computed once per grid point and reused; every vertex must
// still carry exactly what its own SurfaceNormal call gives.
TEST_F(VertexStreamTest, EveryNormalIsThatGridPointsOwnAndStripsMeetWithoutSeams) {
  Fill(Crafted);
  const std::vector<MeshVertex> stream = Terrain::VertexStream(heights);
  for (int i = 0; i < Terrain::StripCount; ++i) {
    const int r = Terrain::FirstStrip + 2 * i;
    const MeshVertex* strip = stream.data() + static_cast<std::size_t>(i) * Terrain::StripVertices;
    for (int k = 0; k < Terrain::StripCount; ++k) {
      const int c = Terrain::FirstStrip + 2 * k;
      for (int side = 0; side < 2; ++side) {
        // Side 0 is A on the strip's row, side 1 is B two rows on; they alternate in the stream,
        // hence index 2 * k + side.
        const int row = r + 2 * side;
        const Vec3 want = Math3D::SurfaceNormal(Terrain::GridPoint(heights, c, row),
                                                Terrain::GridPoint(heights, c, row + 2),
                                                Terrain::GridPoint(heights, c + 2, row + 2));
        ASSERT_EQ(strip[2 * k + side].normal, want) << "strip " << r << " column " << c << " side " << side;
      }
      // The last strip has no successor, and nextA would point past the end of the stream.
      if (i + 1 < Terrain::StripCount) {
        const MeshVertex& b = strip[2 * k + 1];
        const MeshVertex& nextA = strip[Terrain::StripVertices + 2 * k];
        ASSERT_EQ(b.position, nextA.position) << "strip " << r << " column " << c;
        ASSERT_EQ(b.normal, nextA.normal);
        ASSERT_EQ(b.s, nextA.s);
        ASSERT_EQ(b.t, nextA.t);
      }
    }
  }
}

TEST_F(VertexStreamTest, ALevelMapIsLitFromStraightAbove) {
  Fill([](int, int) { return 17; });
  const std::vector<MeshVertex> stream = Terrain::VertexStream(heights);
  // The odd stride lands on A and B vertices in turn; it misses the last vertex, which is checked
  // on its own below.
  for (std::size_t i = 0; i < stream.size(); i += 997) EXPECT_EQ(stream[i].normal, (Vec3{0, 1, 0})) << i;
  EXPECT_EQ(stream.back().normal, (Vec3{0, 1, 0}));
}

TEST_F(VertexStreamTest, QuadsWindCounterClockwiseSeenFromAbove) {
  Fill(Crafted);
  const std::vector<MeshVertex> stream = Terrain::VertexStream(heights);
  // A quad of a strip: A and B of column c, then B and A of column c + 2.
  const Vec3 a0 = stream[0].position, b0 = stream[1].position, b1 = stream[3].position;
  // The y part of (b0 - a0) x (b1 - a0); heights do not enter. Here the x, z offsets are (0, 2)
  // and (2, 2), giving 2 * 2 - 0 * 2 = 4.
  const float crossY = (b0.z - a0.z) * (b1.x - a0.x) - (b0.x - a0.x) * (b1.z - a0.z);
  EXPECT_GT(crossY, 0) << "front faces must point up";
}

}  // namespace
