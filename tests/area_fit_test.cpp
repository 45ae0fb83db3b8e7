// The flight fitted to an imported area: the start view's geometry and the fog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/AreaFit.h"
#include "engine/Motor.h"
#include "engine/Scene.h"

namespace {

constexpr double Radian = 3.14159265358979323846 / 180;

// Where a world point lands in the view of `o` at `aspect`, as GL's
// projection puts it: x and y from -1 to 1 across the view, and the depth
// in front of the eye. The frame turns by the pitch, then the heading, then
// moves by the stored position.
struct InView {
  double x, y, depth;
};
InView Project(const Motor::ObjState& o, double aspect, double px, double py, double pz) {
  const double x = px + o.x, y = py + o.y, z = pz + o.z;
  const double h = o.angleY * Radian, p = o.angleX * Radian;
  const double hx = x * std::cos(h) + z * std::sin(h), hz = z * std::cos(h) - x * std::sin(h);
  const double vy = y * std::cos(p) - hz * std::sin(p), vz = y * std::sin(p) + hz * std::cos(p);
  const double f = 1 / std::tan(Motor::FieldOfViewY / 2 * Radian);
  return {hx * f / aspect / -vz, vy * f / -vz, -vz};
}

struct Area {
  const char* what;
  Motor::AreaFit fit;
};
const Area Areas[] = {
    {"flat square", {0, 0, 1846, 1846, 10, 10}},
    {"wide, low relief", {40, 200, 1846, 1300, 5, 30}},
    {"narrow and deep", {-300, 0, 600, 1846, 0, 40}},
    {"small, steep", {100, -50, 300, 200, 0, 120}},
    {"relief as high as the area is deep", {0, 0, 1000, 1000, -50, 950}},
};
const double Aspects[] = {553.0 / 417.0, 1.0, 16.0 / 9.0, 0.5, 3.0};

// The start view stands over the south edge, above every height in it, and
// sees the area from a little way in to the north edge at its top, both the
// north edge's lowest and highest ground inside the view, at any aspect.
TEST(StartOver, FramesTheAreaFromOverItsSouthEdgeToItsNorthEdge) {
  for (const Area& area : Areas) {
    const Motor::AreaFit& a = area.fit;
    const Motor::ObjState o = Motor::StartOver(a);
    const double south = a.centreZ + a.depth / 2, north = a.centreZ - a.depth / 2;
    EXPECT_EQ(o.angleY, 0) << area.what << ": looking north";
    EXPECT_GT(o.angleX, 0) << area.what << ": and down";
    EXPECT_FLOAT_EQ(-o.z, static_cast<float>(south)) << area.what << ": over the south edge";
    EXPECT_FLOAT_EQ(-o.x, a.centreX) << area.what << ": in the middle of it";
    EXPECT_GT(-o.y, a.highest) << area.what << ": above every height";
    // An eighth of the way in, and further by what the relief raises the eye.
    const double inside = south - a.depth / 8 - (a.highest - a.lowest) / 1.5;
    for (const double aspect : Aspects) {
      for (const float height : {a.lowest, a.highest}) {
        const InView s = Project(o, aspect, a.centreX, height, inside);
        const InView n = Project(o, aspect, a.centreX, height, north);
        const std::string where = std::string(area.what) + ", aspect " + std::to_string(aspect) + ", height " +
                                  std::to_string(height);
        EXPECT_GT(s.depth, Motor::NearPlane) << where;
        EXPECT_LT(n.depth, Motor::FarPlane) << where;
        EXPECT_NEAR(n.x, 0, 1e-6) << where;
        EXPECT_GE(s.y, -1) << where << ": the area in view from near its south edge";
        EXPECT_LE(n.y, 1) << where << ": the north edge in view";
        EXPECT_GT(n.y, s.y) << where;
      }
      // Filled: the highest north edge on the top row.
      EXPECT_GT(Project(o, aspect, a.centreX, a.highest, north).y, 0.97) << area.what;
    }
  }
}

TEST(SceneStart, IsTheFittedViewOnlyWhereTheSceneHasAFit) {
  Motor::Scene scene;
  const Motor::ObjState plain = Motor::SceneStart(scene);
  EXPECT_EQ(std::memcmp(&plain, &Motor::ViewerStart, sizeof plain), 0);
  scene.fit = Areas[1].fit;
  const Motor::ObjState fitted = Motor::SceneStart(scene), wanted = Motor::StartOver(*scene.fit);
  EXPECT_EQ(std::memcmp(&fitted, &wanted, sizeof fitted), 0);
}

// Without a fit the fog lies where the bars say, to the last bit; with one
// it begins beyond the area's farthest point from the eye, wherever the eye
// is, and the bars move it at the area's scale.
TEST(FogOver, WithoutAFitTheBarsAloneWithOneBeyondTheArea) {
  const Motor::ObjState anywhere = {120, -300, -40, 20, 30, 0, 0.05f};
  for (const std::int16_t bar : {std::int16_t{0}, std::int16_t{10}, std::int16_t{7}, std::int16_t{30000},
                                 std::int16_t{-5}, std::int16_t{32767}}) {
    const OGL1::FogRange fog = Motor::FogOver(bar, bar, std::nullopt, anywhere);
    EXPECT_EQ(fog.start, static_cast<float>(bar) / 60.0f) << bar;
    EXPECT_EQ(fog.end, static_cast<float>(bar) / 60.0f) << bar;
  }
  const Motor::AreaFit a = Areas[1].fit;
  const Motor::ObjState eyes[] = {Motor::StartOver(a), {0, -3000, 0, 90, 0, 0, 0.05f}, {-900, -20, 700, 0, 0, 0, 1}};
  for (const Motor::ObjState& eye : eyes) {
    const OGL1::FogRange fog = Motor::FogOver(10, 30000, a, eye);
    for (const float x : {a.centreX - a.width / 2, a.centreX + a.width / 2}) {
      for (const float y : {a.lowest, a.highest}) {
        for (const float z : {a.centreZ - a.depth / 2, a.centreZ + a.depth / 2}) {
          EXPECT_GT(fog.start, std::hypot(x + eye.x, y + eye.y, z + eye.z)) << "a corner fogged";
        }
      }
    }
    EXPECT_NEAR(fog.end - fog.start, (30000 - 10) / 60.0f * a.Span() / 500, 0.01f) << "the bars at the area's scale";
    const OGL1::FogRange nearer = Motor::FogOver(10, 6000, a, eye);
    EXPECT_EQ(nearer.start, fog.start);
    EXPECT_LT(nearer.end, fog.end) << "the far bar still moves the fog";
  }
}

}  // namespace
