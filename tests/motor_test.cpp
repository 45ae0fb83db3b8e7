// The object table, the movement commands and the arcsine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "FakePanel.h"
#include "engine/Motor.h"

namespace {

using Motor::Obj;

class MoveObjectTest : public ::testing::Test {
 protected:
  test::FakePanel panel;
  void SetUp() override {
    for (auto& o : Obj) o = {};
    Obj[0] = {0, -172, 0, 0, 0, 0, 0.05f};
  }
  void HoldRightShift() { panel.keysDown.insert(Form1::VK_RSHIFT); }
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
    panel.keysDown.clear();
    if (c.shift) HoldRightShift();
    Motor::MoveObject(0, c.command);
    EXPECT_EQ(Obj[0].x, c.x) << "command " << c.command;
    EXPECT_EQ(Obj[0].y, c.y) << "command " << c.command;
    EXPECT_EQ(Obj[0].z, c.z) << "command " << c.command;
  }
}

TEST_F(MoveObjectTest, LeftShiftIsNotTheSpeedKey) {
  panel.keysDown.insert(Form1::VK_LSHIFT);
  Motor::MoveObject(0, Motor::MoveForward);
  EXPECT_EQ(Obj[0].z, 0.5f);
}

TEST_F(MoveObjectTest, CodesOutsideTheTableChangeNothing) {
  Obj[0].angleX = 30;
  for (std::int16_t code : {0, 7, 8, 9, 14, 100, -1, -32768}) {
    Motor::MoveObject(0, code);
    EXPECT_EQ(Obj[0].x, 0);
    EXPECT_EQ(Obj[0].y, -172);
    EXPECT_EQ(Obj[0].z, 0);
  }
}

TEST_F(MoveObjectTest, WorldAxisCommandsIgnoreTheAngles) {
  Obj[0].angleX = 33;
  Obj[0].angleY = -140;
  Motor::MoveObject(0, Motor::MoveNorth);
  Motor::MoveObject(0, Motor::MoveWest);
  EXPECT_EQ(Obj[0].z, 0.5f);
  EXPECT_EQ(Obj[0].x, 0.5f);
}

// The divisor 57.2 makes every angle act about 0.17 % larger than drawn.
TEST_F(MoveObjectTest, ViewCommandsTurnWithTheAnglesUsingTheDivisor57_2) {
  Obj[0].angleX = 90;  // looking straight down
  Motor::MoveObject(0, Motor::MoveForward);
  EXPECT_FLOAT_EQ(Obj[0].y, -171.5f);
  EXPECT_NEAR(Obj[0].z, -0.0013151f, 1e-7f);
  EXPECT_EQ(Obj[0].x, 0);

  SetUp();
  Obj[0].angleY = 90;
  Motor::MoveObject(0, Motor::MoveForward);
  EXPECT_NEAR(Obj[0].x, -0.4999983f, 1e-7f);
  EXPECT_NEAR(Obj[0].z, -0.0013151f, 1e-7f);
  SetUp();
  Obj[0].angleY = 90;
  Motor::MoveObject(0, Motor::MoveLeft);
  EXPECT_NEAR(Obj[0].x, -0.0013151f, 1e-7f);
  EXPECT_NEAR(Obj[0].z, 0.4999983f, 1e-7f);

  Obj[0] = {0, 0, 0, 30, 40, 0, 1};
  Motor::MoveObject(0, Motor::MoveForward);
  EXPECT_NEAR(Obj[0].x, -5.57163f, 1e-5f);
  EXPECT_NEAR(Obj[0].y, 5.00759f, 1e-5f);
  EXPECT_NEAR(Obj[0].z, 6.62427f, 1e-5f);
}

TEST_F(MoveObjectTest, SidewaysStepsStayLevelWhateverTheTilt) {
  Obj[0].angleX = -60;
  Motor::MoveObject(0, Motor::MoveLeft);
  Motor::MoveObject(0, Motor::MoveRight);
  EXPECT_EQ(Obj[0].y, -172);
}

TEST_F(MoveObjectTest, IndexOutsideTheTableFailsAndChangesNothing) {
  Obj[50].speed = 1;
  EXPECT_THROW(Motor::MoveObject(51, Motor::MoveNorth), std::out_of_range);
  EXPECT_THROW(Motor::MoveObject(-1, Motor::MoveNorth), std::out_of_range);
  for (int i = 1; i < Motor::ObjCount; ++i) EXPECT_EQ(Obj[i].z, 0) << i;
  EXPECT_EQ(Obj[0].z, 0);
  Motor::MoveObject(50, Motor::MoveNorth);  // the last entry is a real one
  EXPECT_EQ(Obj[50].z, 10);
}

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

}  // namespace
