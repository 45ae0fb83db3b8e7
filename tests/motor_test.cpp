// The object table, the movement commands (a step a frame, and by time over
// imported data) and the arcsine.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>

#include "engine/AreaFlight.h"
#include "engine/Motor.h"
#include "engine/Movement.h"
#include "engine/Relief.h"
#include "math3d/ArcSin.h"

namespace {

class MoveObjectTest : public ::testing::Test {
 protected:
  std::array<Motor::ObjState, Motor::ObjCount> Obj{};
  bool rightShift = false;  // what the keyboard answers
  void SetUp() override {
    for (auto& o : Obj) o = {};
    Obj[0] = Motor::ViewerStart;
  }
  void HoldRightShift() { rightShift = true; }
  void Move(std::int16_t index, std::int16_t command) {
    Motor::MoveObject(Obj, index, command, [this] { return rightShift; });
  }
};

TEST_F(MoveObjectTest, EachCommandFromTheStartValues) {
  struct Case {
    std::int16_t command;
    bool shift;
    float x, y, z;
  } cases[] = {
      {Motor::MoveForward, false, 0, -172, 0.5f},   {Motor::MoveForward, true, 0, -172, 2.5f},
      {Motor::MoveBackward, false, 0, -172, -0.5f}, {Motor::MoveLeft, false, 0.5f, -172, 0},
      {Motor::MoveRight, false, -0.5f, -172, 0},    {Motor::MoveUp, false, 0, -172.5f, 0},
      {Motor::MoveDown, true, 0, -169.5f, 0},       {Motor::MoveNorth, false, 0, -172, 0.5f},
      {Motor::MoveSouth, false, 0, -172, -0.5f},    {Motor::MoveWest, false, 0.5f, -172, 0},
      {Motor::MoveEast, false, -0.5f, -172, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    rightShift = false;
    if (c.shift) HoldRightShift();
    Move(0, c.command);
    EXPECT_EQ(Obj[0].x, c.x) << "command " << c.command;
    EXPECT_EQ(Obj[0].y, c.y) << "command " << c.command;
    EXPECT_EQ(Obj[0].z, c.z) << "command " << c.command;
  }
}

// Each command asks for Shift anew: a tick's commands do not share one answer.
TEST_F(MoveObjectTest, EachCommandAsksForShiftAnew) {
  int asked = 0;
  const auto everyOther = [&] { return ++asked % 2 == 1; };
  Motor::MoveObject(Obj, 0, Motor::MoveForward, everyOther);
  Motor::MoveObject(Obj, 0, Motor::MoveForward, everyOther);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Obj[0].z, 3.0f) << "one step of 2.5 with Shift, one of 0.5 without";
}

TEST_F(MoveObjectTest, CodesOutsideTheTableChangeNothing) {
  Obj[0].angleX = 30;
  for (std::int16_t code : std::initializer_list<std::int16_t>{0, 7, 8, 9, 14, 100, -1, -32768}) {
    Move(0, code);
    EXPECT_EQ(Obj[0].x, 0);
    EXPECT_EQ(Obj[0].y, -172);
    EXPECT_EQ(Obj[0].z, 0);
  }
}

TEST_F(MoveObjectTest, WorldAxisCommandsIgnoreTheAngles) {
  Obj[0].angleX = 33;
  Obj[0].angleY = -140;
  Move(0, Motor::MoveNorth);
  Move(0, Motor::MoveWest);
  EXPECT_EQ(Obj[0].z, 0.5f);
  EXPECT_EQ(Obj[0].x, 0.5f);
}

// The divisor 57.2 makes every angle act about 0.17 % larger than drawn.
TEST_F(MoveObjectTest, ViewCommandsTurnWithTheAnglesUsingTheDivisor57_2) {
  Obj[0].angleX = 90;  // looking straight down
  Move(0, Motor::MoveForward);
  EXPECT_FLOAT_EQ(Obj[0].y, -171.5f);
  EXPECT_NEAR(Obj[0].z, -0.0013151f, 1e-7f);
  EXPECT_EQ(Obj[0].x, 0);

  SetUp();
  Obj[0].angleY = 90;
  Move(0, Motor::MoveForward);
  EXPECT_NEAR(Obj[0].x, -0.4999983f, 1e-7f);
  EXPECT_NEAR(Obj[0].z, -0.0013151f, 1e-7f);
  SetUp();
  Obj[0].angleY = 90;
  Move(0, Motor::MoveLeft);
  EXPECT_NEAR(Obj[0].x, -0.0013151f, 1e-7f);
  EXPECT_NEAR(Obj[0].z, 0.4999983f, 1e-7f);

  Obj[0] = {0, 0, 0, 30, 40, 0, 1};
  Move(0, Motor::MoveForward);
  EXPECT_NEAR(Obj[0].x, -5.57163f, 1e-5f);
  EXPECT_NEAR(Obj[0].y, 5.00759f, 1e-5f);
  EXPECT_NEAR(Obj[0].z, 6.62427f, 1e-5f);
}

TEST_F(MoveObjectTest, SidewaysStepsStayLevelWhateverTheTilt) {
  Obj[0].angleX = -60;
  Move(0, Motor::MoveLeft);
  Move(0, Motor::MoveRight);
  EXPECT_EQ(Obj[0].y, -172);
}

// A move along the view, worked from the rule rather than from the engine:
// each angle in radians is its degrees / 57.2 rounded to float; the step is
// turned in three planes (about z by c, about x by a, about y by b), each
// plane turn taking its sine and cosine in double and rounding both turned
// components to float; then x += x3, y -= y2, z += z3 in float.
struct Pair {
  float p, q;
};
// A double rounded once to float, by way of long double: the widening is
// exact, so this is the same single rounding, taken on a path that no vector
// code shares with the engine's.
float ToFloat(double v) { return static_cast<float>(static_cast<long double>(v)); }
// (p, q) turned by t: (p cos t - q sin t, p sin t + q cos t).
Pair PlaneTurn(float p, float q, float t) {
  const double cosT = std::cos(static_cast<double>(t)), sinT = std::sin(static_cast<double>(t));
  const double p64 = p, q64 = q;
  const double turnedP = p64 * cosT - q64 * sinT;
  const double turnedQ = p64 * sinT + q64 * cosT;
  return {ToFloat(turnedP), ToFloat(turnedQ)};
}
float Radians(float degrees) { return ToFloat(static_cast<double>(degrees) / 57.2); }
Motor::ObjState ExpectedMove(Motor::ObjState o, float dx, float dz) {
  const Pair xy = PlaneTurn(dx, 0.0f, Radians(o.angleZ));    // about z: (x, y)
  const Pair yz = PlaneTurn(xy.q, dz, Radians(o.angleX));    // about x: (y, z)
  const Pair xz = PlaneTurn(xy.p, yz.q, Radians(o.angleY));  // about y: (x, z)
  o.x = o.x + xz.p;
  o.y = o.y - yz.p;
  o.z = o.z + xz.q;
  return o;
}

// Every rounding point holds in the build as shipped: random states with all
// three angles free, including the roll, match the worked rule to the bit.
TEST_F(MoveObjectTest, ViewCommandsRoundEveryTurnedComponentTo32Bits) {
  std::mt19937 random(20261221);
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f), position(-2000.0f, 2000.0f), speed(0.001f, 1.0f);
  std::uniform_int_distribution<int> view(Motor::MoveForward, Motor::MoveRight), coin(0, 1);
  int mismatches = 0;
  for (int n = 0; n < 50000; ++n) {
    const Motor::ObjState start = {position(random), position(random), position(random), angle(random),
                                   angle(random),    angle(random),    speed(random)};
    const auto command = static_cast<std::int16_t>(view(random));
    const bool shift = coin(random) == 1;
    rightShift = false;
    if (shift) HoldRightShift();
    const float s = start.speed * (shift ? 50.0f : 10.0f);
    const float dx = command == Motor::MoveLeft ? s : command == Motor::MoveRight ? -s : 0.0f;
    const float dz = command == Motor::MoveForward ? s : command == Motor::MoveBackward ? -s : 0.0f;
    const Motor::ObjState want = ExpectedMove(start, dx, dz);
    Obj[0] = start;
    Move(0, command);
    if (Obj[0].x != want.x || Obj[0].y != want.y || Obj[0].z != want.z) {
      if (++mismatches <= 3) {
        ADD_FAILURE() << std::hexfloat << "state " << n << " command " << command << " angles (" << start.angleX << ", "
                      << start.angleY << ", " << start.angleZ << "): got (" << Obj[0].x << ", " << Obj[0].y << ", "
                      << Obj[0].z << "), want (" << want.x << ", " << want.y << ", " << want.z << ")";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(MoveObjectTest, IndexOutsideTheTableFailsAndChangesNothing) {
  Obj[50].speed = 1;
  EXPECT_THROW(Move(51, Motor::MoveNorth), std::out_of_range);
  EXPECT_THROW(Move(-1, Motor::MoveNorth), std::out_of_range);
  for (int i = 1; i < Motor::ObjCount; ++i) EXPECT_EQ(Obj[i].z, 0) << i;
  EXPECT_EQ(Obj[0].z, 0);
  Move(50, Motor::MoveNorth);  // the last entry is a real one
  EXPECT_EQ(Obj[50].z, 10);
}

// --- flying by time --------------------------------------------------------------

// A flight over an area 1800 units across: 30 units a second, 45 held.
Motor::AreaFlight TestFlight() {
  Motor::AreaFit fit;
  fit.width = 1800;
  fit.depth = 1200;
  fit.metresAcross = fit.metresUp = 20;
  return {fit, Motor::SpeedOver(fit), Motor::FixedHeightOver(fit)};
}

// One second held at `fps` ticks a second, each tick's time measured as the tick does.
Motor::ObjState FlownForASecond(Motor::AreaFlight& flight, Motor::ObjState eye, std::int16_t command, int fps,
                                bool fast, bool heightFixed = false) {
  const auto tick = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) / fps;
  for (int i = 0; i < fps; ++i) Motor::FlyFor(flight, eye, command, Motor::TickSeconds(tick), fast, heightFixed);
  return eye;
}

// The same ground at 10 and at 60 frames a second, speed * 1 s far (five
// times with right Shift), along the direction of MoveObject's step.
TEST(FlyingByTime, OneSecondCoversTheSameGroundAtAnyFrameRate) {
  const Motor::ObjState start = {100, -300, -50, 25, -130, 0, 0.05f};
  struct Case {
    std::int16_t command;
    bool fast;
  } cases[] = {{Motor::MoveForward, false},
               {Motor::MoveForward, true},
               {Motor::MoveLeft, false},
               {Motor::MoveUp, false},
               {Motor::MoveSouth, true}};
  for (const Case& c : cases) {
    Motor::AreaFlight flight = TestFlight();
    const float metres = flight.speed * (c.fast ? Motor::FastFactor : 1);
    std::array<Motor::ObjState, Motor::ObjCount> table{};
    table[0] = start;
    Motor::MoveObject(table, 0, c.command, [] { return false; });  // one step of 0.5 along the same line
    for (int fps : {10, 60}) {
      const Motor::ObjState end = FlownForASecond(flight, start, c.command, fps, c.fast);
      const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
      const float rounding = 1e-4f * metres;
      EXPECT_NEAR(std::hypot(dx, dy, dz), metres, rounding) << "command " << c.command << " at " << fps;
      EXPECT_NEAR(dx, (table[0].x - start.x) / 0.5f * metres, rounding) << "command " << c.command << " at " << fps;
      EXPECT_NEAR(dy, (table[0].y - start.y) / 0.5f * metres, rounding) << "command " << c.command << " at " << fps;
      EXPECT_NEAR(dz, (table[0].z - start.z) / 0.5f * metres, rounding) << "command " << c.command << " at " << fps;
    }
  }
}

// A stalled tick moves no further than the longest tick; a clock that went
// back moves nothing.
TEST(FlyingByTime, ATickMovesForItsTimeClampedToTheLongest) {
  using std::chrono::milliseconds;
  EXPECT_FLOAT_EQ(Motor::TickSeconds(milliseconds(40)), 0.04f);
  EXPECT_EQ(Motor::TickSeconds(milliseconds(5000)), Motor::LongestTickSeconds);
  EXPECT_EQ(Motor::TickSeconds(milliseconds(-3)), 0.0f);
  Motor::AreaFlight flight = TestFlight();
  Motor::ObjState eye = {0, -100, 0, 0, 0, 0, 0.05f};
  Motor::FlyFor(flight, eye, Motor::MoveNorth, Motor::TickSeconds(std::chrono::seconds(3)), false, false);
  EXPECT_FLOAT_EQ(eye.z, flight.speed * Motor::LongestTickSeconds);
}

// While Fix height holds the eye, Page Up and Page Down change the held
// height by a factor a second and leave the eye to the hold; it never sinks
// below the near plane.
TEST(FlyingByTime, RisingAndSinkingChangeTheHeldHeight) {
  Motor::AreaFlight flight = TestFlight();
  const Motor::ObjState start = {10, -100, 20, 30, 40, 0, 0.05f};
  const float held = flight.heldHeight;
  Motor::ObjState eye = FlownForASecond(flight, start, Motor::MoveUp, 60, false, true);
  EXPECT_NEAR(flight.heldHeight, 2 * held, 1e-3f * held);
  EXPECT_TRUE(eye.x == start.x && eye.y == start.y && eye.z == start.z);
  FlownForASecond(flight, start, Motor::MoveDown, 10, true, true);  // five halvings
  EXPECT_NEAR(flight.heldHeight, 2 * held / 32, 1e-3f * held);
  for (int i = 0; i < 20; ++i) FlownForASecond(flight, start, Motor::MoveDown, 10, true, true);
  EXPECT_EQ(flight.heldHeight, 1.0f);
  // Forward still flies meanwhile.
  eye = FlownForASecond(flight, start, Motor::MoveNorth, 10, false, true);
  EXPECT_NEAR(eye.z - start.z, flight.speed, 1e-3f);
}

TEST(FlyingByTime, SpeedKeysHalveAndDoubleWithinTheirRange) {
  Motor::AreaFlight flight = TestFlight();
  const float first = flight.speed;
  Motor::ChangeSpeed(flight, false);
  EXPECT_EQ(flight.speed, first / 2);
  Motor::ChangeSpeed(flight, true);
  Motor::ChangeSpeed(flight, true);
  EXPECT_EQ(flight.speed, first * 2);
  for (int i = 0; i < 30; ++i) Motor::ChangeSpeed(flight, true);
  EXPECT_EQ(flight.speed, first * 256);
  for (int i = 0; i < 60; ++i) Motor::ChangeSpeed(flight, false);
  EXPECT_EQ(flight.speed, first / 256);
  EXPECT_DOUBLE_EQ(flight.MetresASecond(), first / 256 * 20.0);
}

// The held height is over the ground under the eye: column 1023 - x, row
// 1023 - z of the stored, negated position.
TEST(FlyingByTime, TheHeightIsHeldOverTheGroundUnderTheEye) {
  Terrain::HeightGrid heights;
  for (int row = 0; row < Terrain::MapSize; ++row) {
    for (int column = 0; column < Terrain::MapSize; ++column) {
      heights.at(column, row) = static_cast<std::int16_t>(column + 2 * row);  // a ramp each way
    }
  }
  const Motor::AreaFlight flight = TestFlight();
  const Motor::ObjState eye = {-200, 0, 300, 0, 0, 0, 0.05f};  // over column 1223, row 723
  EXPECT_FLOAT_EQ(Motor::HeldY(flight, eye, heights), -(1223 + 2 * 723) / 20.0f - flight.heldHeight);
}

// Heights drawn at another exaggeration keep the speed and the held height
// in metres: at twice the exaggeration a metre up is half the world units.
TEST(FlyingByTime, ARefitKeepsTheSpeedAndTheHeldMetres) {
  Motor::Scene scene;
  Format::PlacementRecord record;
  record.metresPerStep = 20;
  scene.placement = Motor::ScenePlacement{"placement.txt", record, {}, {0.5, 0}};  // 10 m a world unit up
  scene.fit = Motor::FitToArea(scene);
  Motor::AreaFlight flight = TestFlight();
  flight.speed = 7;
  const double held = flight.HeldMetres();
  Motor::Refit(flight, scene);
  EXPECT_EQ(flight.speed, 7);
  EXPECT_DOUBLE_EQ(flight.fit.metresUp, 10);
  EXPECT_NEAR(flight.HeldMetres(), held, 1e-4 * held);
  EXPECT_NEAR(flight.heldHeight, 2 * Motor::FixedHeightOver(TestFlight().fit), 1e-3);
}

// The default landscape, without placement.txt, has no flight by time.
TEST(FlyingByTime, NoneWithoutAPlacement) { EXPECT_FALSE(Motor::FlightOver(Motor::Scene{})); }

TEST(ArcSin, InsideTheOpenIntervalIsTheArcsine) {
  EXPECT_EQ(Motor::ArcSin(0), 0.0f);
  EXPECT_NEAR(Motor::ArcSin(0.5f), 0.5235988f, 1e-7f);
  EXPECT_NEAR(Motor::ArcSin(-0.5f), -0.5235988f, 1e-7f);
  const float belowOne = std::nextafter(1.0f, 0.0f);
  EXPECT_NEAR(Motor::ArcSin(belowOne), 1.570451f, 1e-6f);
  EXPECT_LT(Motor::ArcSin(belowOne), 1.5707964f);
}

TEST(ArcSin, OutsideItIsTheErrorValue) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {1.0f, -1.0f, 1.5f, -2.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(Motor::ArcSin(x), 9999999.0f) << x;
  }
}

// The exaggeration steps from x0.5 to x10 and stops at both ends, from a
// step or from between two.
TEST(Exaggeration, StepsUpAndDownAndStopsAtTheEnds) {
  struct Case {
    double from;
    bool up;
    std::optional<double> next;
  };
  const Case cases[] = {{1, true, 2},     {1, false, 0.5}, {3, true, 5},   {5, false, 3},  {10, true, {}},
                        {0.5, false, {}}, {0.5, true, 1},  {10, false, 5}, {1.5, true, 2}, {1.5, false, 1}};
  for (const Case& c : cases) EXPECT_EQ(Motor::NextExaggeration(c.from, c.up), c.next) << c.from << " " << c.up;
}

// A step fits when the heights stretched about the lowest ground stay within
// a sample, upwards and downwards, to the last level.
TEST(Exaggeration, FitsWhileTheStretchedHeightsStayWithinASample) {
  Motor::ImportedRelief r;
  r.lowest = 300;
  r.least = 0;
  r.most = 300 + 6493;  // x5: 32765
  EXPECT_TRUE(Motor::ExaggerationFits(r, 5));
  r.most = 300 + 6494;  // x5: 32770
  EXPECT_FALSE(Motor::ExaggerationFits(r, 5));
  EXPECT_TRUE(Motor::ExaggerationFits(r, 3));
  r = {};
  r.lowest = 0;
  r.least = -16384;  // x2: -32768, the last sample down
  EXPECT_TRUE(Motor::ExaggerationFits(r, 2));
  r.least = -16385;
  EXPECT_FALSE(Motor::ExaggerationFits(r, 2));
  EXPECT_TRUE(Motor::ExaggerationFits(r, 0.5));
}

}  // namespace
