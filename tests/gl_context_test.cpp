// What the view's context can do, the projection, start-up's GL state, the viewport, fog and lighting.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <array>

#include "GLTestView.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace {

using Vec4 = std::array<float, 4>;

// Reads a four-value parameter of light 0 back from GL, so the context must be current.
Vec4 GetLight(GLenum pname) {
  Vec4 v{};
  glGetLightfv(GL_LIGHT0, pname, v.data());
  return v;
}
Vec4 GetMaterial(GLenum pname) {
  Vec4 v{};
  glGetMaterialfv(GL_FRONT, pname, v.data());
  return v;
}
// Holds four floats, so it suits only a state of at most four values; a matrix query would write
// sixteen and run past the array.
Vec4 GetFloat4(GLenum pname) {
  Vec4 v{};
  glGetFloatv(pname, v.data());
  return v;
}
void ExpectNear(const Vec4& got, const Vec4& want, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << "[" << i << "]";
}

// GoogleTest builds a new fixture for each test, so every test has its own view. Nothing here
// calls StartView; a test that needs it does so itself.
class StartUpTest : public ::testing::Test {
 protected:
  test::GLTestView view;
};

TEST_F(StartUpTest, LeavesTheFixedStateFogLightAndProjection) {
  // All seven values differ from the start ones checked below, so a field that StartView left
  // alone would show.
  view.flight.Obj[0] = {1, 2, 3, 44, 55, 66, 7};
  view.StartView();

  EXPECT_EQ(view.flight.DayClock, 43200.0f);
  const Motor::ObjState& v = view.flight.Obj[0];
  EXPECT_EQ((std::array<float, 7>{v.x, v.y, v.z, v.angleX, v.angleY, v.angleZ, v.speed}),
            (std::array<float, 7>{0, -172, 0, 0, 0, 0, 0.05f}));

  for (GLenum cap : {GL_COLOR_MATERIAL, GL_TEXTURE_2D, GL_LIGHTING, GL_LIGHT0, GL_CULL_FACE, GL_DEPTH_TEST, GL_FOG}) {
    EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
  }
  // GL_POLYGON_MODE returns two values, the front mode and the back, hence the array.
  GLint shade = 0, polygon[2] = {}, fogMode = 0, matrixMode = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  glGetIntegerv(GL_POLYGON_MODE, polygon);
  glGetIntegerv(GL_FOG_MODE, &fogMode);
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  EXPECT_EQ(shade, GL_SMOOTH);
  EXPECT_EQ(polygon[0], GL_FILL);
  EXPECT_EQ(polygon[1], GL_FILL);
  EXPECT_EQ(fogMode, GL_LINEAR);
  EXPECT_EQ(matrixMode, GL_MODELVIEW);

  ExpectNear(GetFloat4(GL_FOG_COLOR), {0.6f, 0.6f, 0.6f, 1}, "fog colour");
  // Linear fog fades by (end - distance) / (end - start): with 1 and 8000, a point 4000.5 away is
  // half fogged.
  float start = 0, end = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  EXPECT_EQ(start, 1.0f);
  EXPECT_EQ(end, 8000.0f);
  GLint hint = 0;
  glGetIntegerv(GL_FOG_HINT, &hint);
  EXPECT_EQ(hint, GL_NICEST);

  // From the bars' start values: diffuse and ambient 800, specular and emission 0.
  ExpectNear(GetLight(GL_DIFFUSE), {0.8f, 0.8f, 0.8f, 1}, "light diffuse");
  ExpectNear(GetLight(GL_AMBIENT), {0.8f, 0.8f, 0.8f, 1}, "light ambient");
  ExpectNear(GetLight(GL_SPECULAR), {0, 0, 0, 1}, "light specular");
  ExpectNear(GetMaterial(GL_EMISSION), {0, 0, 0, 1}, "material emission");
  ExpectNear(GetMaterial(GL_SPECULAR), {0, 0, 0, 1}, "material specular");
  float shininess = 0;
  // Read from the back face, unlike the values above. GL's initial shininess is 0, so 128, the
  // highest GL allows, must have been set for that face.
  glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
  EXPECT_EQ(shininess, 128.0f);

  // The projection against GLU's own, for the 553 x 417 view.
  GLdouble got[16], want[16], modelview[16];
  // Both matrices are read before the stack is touched. gluPerspective multiplies the current
  // matrix, so it needs the identity first, and the push and pop give the view's projection back.
  glGetDoublev(GL_PROJECTION_MATRIX, got);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(55.0, 553.0 / 417.0, 1.0, 32000.0);
  glGetDoublev(GL_PROJECTION_MATRIX, want);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-6) << "projection[" << i << "]";
    // Indices 0, 5, 10 and 15 are the diagonal, so this asks for exactly the identity.
    EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0 : 0.0) << "model-view[" << i << "]";
  }

  // The context really draws: 24-bit colour and a depth buffer.
  GLint red = 0, depth = 0;
  glGetIntegerv(GL_RED_BITS, &red);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(red, 8);
  EXPECT_GE(depth, 24);
  // GL keeps an error until it is asked for, so this also covers the queries above: a bad enum in
  // one would show here.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Asked once, with the context current, so any thread may read the answers.
TEST_F(StartUpTest, TheContextsCapabilitiesAreThoseGLGives) {
  GLint texture = 0, dims[2] = {};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  EXPECT_EQ(view.caps.maxTexture, texture);
  EXPECT_GE(view.caps.maxTexture, 1024);
  EXPECT_EQ(view.caps.maxViewport.width, dims[0]);
  EXPECT_EQ(view.caps.maxViewport.height, dims[1]);
  EXPECT_TRUE(view.caps.fences) << "llvmpipe has fence objects";
  EXPECT_EQ(view.caps.fences, OGL1::ContextHasFences());
}

// Runs StartView before each test, so all of them begin from the 553 x 417 viewport and the start
// projection.
class ViewportTest : public StartUpTest {
 protected:
  void SetUp() override { view.StartView(); }
  static std::array<GLint, 4> Viewport() {
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
  }
};

TEST_F(ViewportTest, HeightZeroBecomesOneInTheCallersVariable) {
  std::int32_t h = 0;
  view.viewport.Resize(0, h);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 0, 1}));

  // Resize has left 1 in h, so it is zeroed again to try SetPerspective by itself. Height 1 makes
  // the aspect 300 / 1, the 300.0 given to GLU below.
  h = 0;
  OGL1::SetPerspective(55, 300, h, 1, 32000);
  EXPECT_EQ(h, 1);
  GLdouble got[16], want[16];
  glGetDoublev(GL_PROJECTION_MATRIX, got);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(55.0, 300.0, 1.0, 32000.0);
  glGetDoublev(GL_PROJECTION_MATRIX, want);
  glMatrixMode(GL_MODELVIEW);
  // Entry 0 is the one that depends on the aspect: 1 / tan(27.5 degrees) / 300, about 0.0064,
  // hence the tight tolerance.
  EXPECT_NEAR(got[0], want[0], 1e-9);
}

TEST_F(ViewportTest, FollowsTheViewButNotTheProjection) {
  GLdouble before[16], after[16];
  glGetDoublev(GL_PROJECTION_MATRIX, before);
  std::int32_t h = 500;
  view.viewport.Resize(663, h);
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 663, 500}));
  glGetDoublev(GL_PROJECTION_MATRIX, after);
  // Compared exactly because the two shapes are nearly alike: 663 / 500 is 1.3260 and 553 / 417 is
  // 1.3261, so a recomputed projection would differ only slightly.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
}

TEST_F(ViewportTest, AResizeDuringAListCompileWaitsForTheListToEnd) {
  const GLuint list = 40;
  // Between glNewList and glEndList, GL records a glViewport call instead of running it, and would
  // repeat it whenever the list is called. Resize must therefore hold the new size until
  // ApplyHeld.
  glNewList(list, GL_COMPILE);
  std::int32_t h = 300;
  view.viewport.Resize(400, h);
  glEndList();
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 553, 417}));

  glCallList(list);  // the list must not carry the viewport
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 553, 417}));
  view.viewport.ApplyHeld();
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 400, 300}));
  // Set back by hand, so that a second use of the held 400 x 300 would show.
  glViewport(0, 0, 553, 417);
  view.viewport.ApplyHeld();  // once only
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 553, 417}));
  glDeleteLists(list, 1);
}

TEST_F(ViewportTest, LightingFollowsTheBarsAtEachCall) {
  // Each case names one bar by member pointer, the value to give it, and the GL parameter to read
  // back, from light 0 if `light` is set and otherwise from the front material.
  struct Case {
    std::int16_t OGL1::LightingBars::*bar;
    std::int16_t value;
    GLenum what;
    bool light;
    Vec4 want;
  } cases[] = {
      {&OGL1::LightingBars::emission, 1000, GL_EMISSION, false, {1, 0.5f, 0.5f, 1}},
      {&OGL1::LightingBars::emission, 500, GL_EMISSION, false, {0.5f, 0.25f, 0.25f, 1}},
      {&OGL1::LightingBars::diffuse, 0, GL_DIFFUSE, true, {0, 0, 0, 1}},
      {&OGL1::LightingBars::ambient, 250, GL_AMBIENT, true, {0.25f, 0.25f, 0.25f, 1}},
      {&OGL1::LightingBars::specular, 1000, GL_SPECULAR, true, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    // Starts afresh from the start values, so one case's bar does not carry into the next. Bars
    // run in thousandths: ambient 250 gives 0.25. Emission gives green and blue half of red, so
    // 500 gives 0.5, 0.25, 0.25.
    OGL1::LightingBars bars = test::StartLighting;
    bars.*c.bar = c.value;
    OGL1::ApplyLighting(bars);
    ExpectNear(c.light ? GetLight(c.what) : GetMaterial(c.what), c.want, "lighting");
  }
}

}  // namespace
