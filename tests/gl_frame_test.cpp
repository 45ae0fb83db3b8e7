// The frame: its layers in order, state kept inside each layer, the read-out, the counters.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GLTestView.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace {

constexpr int W = 553, H = 417;

// Starts a list that draws in normalised device coordinates with the frame's
// state otherwise as it stands; EndOverlay closes it.
void BeginOverlay(GLuint list) {
  glNewList(list, GL_COMPILE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}
void Rect(float x0, float x1) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.5f, 0.5f);
  glVertex2f(x0, -1);
  glVertex2f(x1, -1);
  glVertex2f(x1, 1);
  glVertex2f(x0, 1);
  glEnd();
}
void EndOverlay() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEndList();
}

// The frame over a scene whose terrain and sky are lists 1 and 3, as the
// first scene of a context has them, compiled by each test as it needs.
class FrameTest : public ::testing::Test {
 protected:
  test::GLTestView view;
  OGL1::SceneLists scene;
  void SetUp() override {
    scene.terrainList = OGL1::TerrainList;
    scene.skyList = OGL1::SkyList;
    view.StartView();
  }
  void TearDown() override {
    glDeleteLists(1, 40);
    OGL1::ReleaseSceneLists(scene);
  }
  void Frame() { view.Frame(scene); }
  std::array<int, 3> Pixel(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 3;
    return {view.frame[i], view.frame[i + 1], view.frame[i + 2]};
  }
};

TEST_F(FrameTest, AnEmptySceneIsClearedToBlack) {
  OGL1::SceneLists empty;  // no list at all
  view.Frame(empty);
  ASSERT_EQ(view.frame.size(), static_cast<std::size_t>(W) * H * 3);
  EXPECT_EQ(Pixel(0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Pixel(W / 2, H / 2), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameTest, LayersDrawInOrderAndGiveBackTheirState) {
  // Layer 4 paints the whole view red, then leaves a green colour and blending behind.
  BeginOverlay(15);
  glColor3f(1, 0, 0);
  glDisable(GL_TEXTURE_2D);
  Rect(-1, 1);
  glColor3f(0, 1, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ZERO);
  EndOverlay();
  // Layer 7 paints the left half with whatever colour and blending it inherits.
  BeginOverlay(11);
  glDisable(GL_TEXTURE_2D);
  Rect(-1, 0);
  EndOverlay();

  Frame();
  EXPECT_EQ(Pixel(3 * W / 4, H / 2), (std::array<int, 3>{255, 0, 0})) << "layer 4 drew";
  // White: the colour before the layers, not layer 4's green or layer 6's grey,
  // and no leaked blending that would have wiped it to black.
  EXPECT_EQ(Pixel(W / 4, H / 2), (std::array<int, 3>{255, 255, 255})) << "layer 7 drew after it, unspoilt";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Every frame starts from the material of the first. A lit layer that sets no
// colour, as the sky, draws the same in every frame, although layer 6 sets a
// colour, which colour material copies into the material and the layer's
// attribute restore does not take out again; and the frame's lighting step
// sets the material that start-up left.
TEST_F(FrameTest, ALitLayerWithoutAColourDrawsTheSameInEveryFrame) {
  auto material = [] {
    std::array<GLfloat, 8> ambientDiffuse{};
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambientDiffuse.data());
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, ambientDiffuse.data() + 4);
    return ambientDiffuse;
  };
  const std::array<GLfloat, 8> startUp = material();
  EXPECT_EQ(startUp, (std::array<GLfloat, 8>{1, 1, 1, 1, 0, 0, 0, 1})) << "ambient from the white current colour";

  glNewList(OGL1::SkyList, GL_COMPILE);  // layer 1: the whole view, facing away from the light
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glNormal3f(0, 0, 1);
  Rect(-1, 1);
  EndOverlay();

  std::vector<std::vector<std::uint8_t>> frames;
  for (int frame = 1; frame <= 3; ++frame) {
    Frame();
    frames.push_back(view.frame);
    // Ambient light only: light 0's 0.8 and the scene's 0.2 on the material's white.
    EXPECT_EQ(Pixel(W / 2, H / 2), (std::array<int, 3>{255, 255, 255})) << "frame " << frame;
    EXPECT_TRUE(frames.back() == frames.front()) << "frame " << frame << " differs from frame 1";
  }
  OGL1::ApplyLighting(view.controls.lighting);
  EXPECT_EQ(material(), startUp) << "the lighting step after a frame";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each layer's bracket saves the twenty attribute groups of GL 1.1 (mask
// 0xFFFFF) and no later one: the scissor group (0x80000, the highest of the
// twenty) comes back after the layer, while the multisample group
// (0x20000000), whose coverage value no enable flag carries, stays as the
// layer left it.
TEST_F(FrameTest, LayerBracketsSaveTheTwentyGroupsOfGL11AndNoOther) {
  glScissor(1, 2, 3, 4);
  glSampleCoverage(1.0f, GL_FALSE);
  BeginOverlay(15);  // layer 4
  glScissor(5, 6, 7, 8);
  glSampleCoverage(0.25f, GL_TRUE);
  EndOverlay();

  Frame();
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{1, 2, 3, 4}))
      << "the scissor group is saved and restored";
  GLfloat coverage = 0;
  GLboolean invert = GL_FALSE;
  glGetFloatv(GL_SAMPLE_COVERAGE_VALUE, &coverage);
  glGetBooleanv(GL_SAMPLE_COVERAGE_INVERT, &invert);
  EXPECT_EQ(coverage, 0.25f) << "the multisample group is not in the mask";
  EXPECT_EQ(invert, GL_TRUE) << "the multisample group is not in the mask";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameTest, TheTerrainLayerFollowsTheTextureCheckBox) {
  BeginOverlay(1);
  glDisable(GL_TEXTURE_2D);
  glColor3f(0, 0, 1);
  Rect(-1, 1);
  EndOverlay();
  Frame();
  EXPECT_EQ(Pixel(W / 2, H / 2), (std::array<int, 3>{0, 0, 255}));
  view.controls.texture = false;
  Frame();
  EXPECT_EQ(Pixel(W / 2, H / 2), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(FrameTest, LayerFiveBindsSlots20To33InTurn) {
  // Slot 20 + k holds a 1 x 1 texture whose red is 10 * (k + 1).
  for (int k = 0; k < 14; ++k) {
    const std::uint8_t bgr[4] = {0, 0, static_cast<std::uint8_t>(10 * (k + 1)), 0};
    std::string problem;
    ASSERT_TRUE(OGL1::UploadTexture(scene, static_cast<std::int16_t>(20 + k), 1, 1, bgr, 0, problem)) << problem;
  }
  BeginOverlay(21);
  glColor3f(1, 1, 1);
  Rect(-1, 1);  // textured with whatever the layer bound
  EndOverlay();

  for (int frame = 1; frame <= 30; ++frame) {
    Frame();
    const int k = (frame - 1) % 14;
    EXPECT_EQ(Pixel(W / 2, H / 2)[0], 10 * (k + 1)) << "frame " << frame;
    EXPECT_EQ(view.flight.counters.AnimPhase[0], k + 1) << "frame " << frame;
    EXPECT_EQ(view.flight.counters.AnimPhase[1], k + 1) << "frame " << frame;
  }
}

TEST_F(FrameTest, LightAngleReadOut) {
  struct Case {
    std::int16_t x, z;
    float want;
    const char* what;
  } cases[] = {
      {15000, 1000, 0.0f, "start values: light at (0, 1200, -14000)"},
      {22000, 1000, -0.5235988f, "x / z = -0.5"},
      {30000, 1000, 9999999.0f, "x / z beyond -1"},
      {20000, 15000, 9999999.0f, "z = 0: undefined, the error value"},
      {15000, 15000, 9999999.0f, "0 / 0"},
  };
  for (const Case& c : cases) {
    view.light.x = c.x;
    view.light.z = c.z;
    Frame();
    EXPECT_NEAR(view.lightAngle, c.want, 1e-6f) << c.what;
  }
}

TEST_F(FrameTest, LightAndFogComeFromTheFramesInput) {
  view.controls.fog = {10.0f, 20.0f};
  view.light.y = 0;
  view.flight.Obj[0].x = 50;  // the light keeps its offset from the viewer
  Frame();
  float start = 0, end = 0, position[4] = {};
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  EXPECT_EQ(start, 10.0f);
  EXPECT_EQ(end, 20.0f);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);  // eye coordinates: only the rotations (none here)
  EXPECT_EQ(position[0], 0.0f);
  EXPECT_EQ(position[1], 200.0f);
  EXPECT_EQ(position[2], -14000.0f);
  EXPECT_EQ(position[3], 1.0f);
}

}  // namespace
