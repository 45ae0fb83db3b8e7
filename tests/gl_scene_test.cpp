// Start-up with the scene's data: the terrain and sky lists, the loaders' failure paths.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "GLTestPanel.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/BitmapReader.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A 4 x 2 sky: the bottom row dark blue, the top row light blue.
std::vector<std::uint8_t> SmallSky() {
  std::vector<std::uint8_t> f(54 + 2 * 12, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 2);
  f[26] = 1;
  f[28] = 24;
  for (int x = 0; x < 4; ++x) {
    f[54 + 3 * x] = 120;       // bottom row: blue 120
    f[54 + 12 + 3 * x] = 250;  // top row: blue 250
  }
  return f;
}

class SceneTest : public ::testing::Test {
 protected:
  test::GLTestPanel panel;
  QTemporaryDir dir;
  fs::path oldCwd;

  void SetUp() override {
    const fs::path root = dir.path().toStdString();
    fs::create_directories(root / "terrain");
    QImage ground(64, 64, QImage::Format_RGB32);
    ground.fill(qRgb(40, 160, 60));
    ASSERT_TRUE(ground.save(QString::fromStdString((root / "terrain/ba.jpg").string())));
    WriteBytes(root / "terrain/sky.bmp", SmallSky());
    std::vector<std::uint8_t> heights(Terrain::MapBytes);
    for (std::size_t k = 0; k < heights.size(); ++k) heights[k] = static_cast<std::uint8_t>(98 + (k % 2048) / 200);
    WriteBytes(root / "terrain/heightmap.raw", heights);
    oldCwd = fs::current_path();
    fs::current_path(root);  // the data folder is found from the working directory
    panel.folder = root.string();
    for (auto& slot : OGL1::TexSlot) slot = 0;
  }
  void TearDown() override {
    Motor::DataFolder.clear();
    fs::current_path(oldCwd);
    OGL1::DeleteGLContext();
  }
  int StartExpectingEnd() {
    try {
      Motor::InitEngine();
    } catch (const test::ProgramEnded& e) {
      return e.status;
    }
    return 0;
  }
};

TEST_F(SceneTest, StartUpLoadsBothTexturesAndCompilesBothLists) {
  Motor::InitEngine();
  EXPECT_TRUE(panel.reports.empty());
  EXPECT_TRUE(panel.boxes.empty());
  EXPECT_NE(OGL1::TexSlot[OGL1::GroundTextureSlot], 0);
  EXPECT_NE(OGL1::TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_NE(OGL1::TexSlot[OGL1::GroundTextureSlot], OGL1::TexSlot[OGL1::SkyTextureSlot]);
  EXPECT_TRUE(glIsList(Terrain::TerrainList));
  EXPECT_TRUE(glIsList(Terrain::SkyList));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The loading bar: reset, then one width a strip, ending just short of 8175 twips.
  EXPECT_EQ(panel.yields, Terrain::StripCount);
  ASSERT_EQ(panel.shape2Widths.size(), static_cast<std::size_t>(Terrain::StripCount) + 1);
  EXPECT_EQ(panel.shape2Widths.front(), 0.0f);
  EXPECT_NEAR(panel.shape2Widths[1], 419.88f, 0.01f);
  EXPECT_NEAR(panel.shape2Widths.back(), 8170.80f, 0.01f);

  OGL1::RenderFrame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneTest, TheSkyListTurnsFogAndCullingOffAndKeepsTheModelView) {
  Motor::InitEngine();
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glLoadIdentity();
  glRotatef(30, 1, 0, 0);
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  glCallList(Terrain::SkyList);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, OGL1::TexSlot[OGL1::SkyTextureSlot]);
}

TEST_F(SceneTest, AMissingSkyIsToldAndStartUpGoesOnUntextured) {
  fs::remove("terrain/sky.bmp");
  Motor::InitEngine();
  ASSERT_EQ(panel.boxes.size(), 1u);
  EXPECT_EQ(panel.boxes[0].first, "Missing Texture: " + panel.folder + "/terrain/sky.bmp");
  EXPECT_EQ(panel.boxes[0].second, "Texture Load Error");
  EXPECT_EQ(OGL1::TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_TRUE(glIsList(Terrain::SkyList));
  glCallList(Terrain::SkyList);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

// A folder in the sky's place once threw out of start-up.
TEST_F(SceneTest, ASkyThatIsAFolderIsReportedAndStartUpGoesOnUntextured) {
  fs::remove("terrain/sky.bmp");
  fs::create_directory("terrain/sky.bmp");
  Motor::InitEngine();
  ASSERT_EQ(panel.reports.size(), 1u);
  EXPECT_EQ(panel.reports[0].file, panel.folder + "/terrain/sky.bmp");
  EXPECT_EQ(panel.reports[0].problem, "is a directory");
  EXPECT_TRUE(panel.reports[0].box);
  EXPECT_EQ(OGL1::TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_TRUE(glIsList(Terrain::TerrainList));
}

TEST_F(SceneTest, ABrokenSkyIsReportedWithWhatIsWrongAndLeavesItsSlotAlone) {
  panel.MakeContextCurrent();
  OGL1::GLhRC = 1;
  const std::string max = std::to_string(OGL1::MaxTextureSize());
  auto withField = [](std::size_t at, std::uint32_t v) {
    std::vector<std::uint8_t> f = SmallSky();
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return f;
  };
  std::vector<std::uint8_t> cut = SmallSky();
  cut.resize(60);
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;  // empty: a link to /dev/null
    std::string problem;
  } cases[] = {
      {"cut short", cut, "is truncated: its 4 x 2 pixels need 24 bytes from offset 54, the file has 6"},
      {"wider than GL takes", withField(18, static_cast<std::uint32_t>(OGL1::MaxTextureSize()) + 1),
       "is " + std::to_string(OGL1::MaxTextureSize() + 1) + " x 2 pixels; this OpenGL takes at most " + max + " x " +
           max},
      {"pixels past its end", withField(10, 0xFFFFFFF0),
       "has its pixels at offset 4294967280, past its end at byte 78"},
      {"a device", {}, "is not a regular file (it is a character device)"},
  };
  for (const auto& c : cases) {
    fs::remove("terrain/sky.bmp");
    if (c.file.empty()) fs::create_symlink("/dev/null", "terrain/sky.bmp");
    else WriteBytes("terrain/sky.bmp", c.file);
    panel.reports.clear();
    Terrain::LoadBitmapTexture(OGL1::SkyTextureSlot, "terrain/sky.bmp", 1);
    ASSERT_EQ(panel.reports.size(), 1u) << c.what;
    EXPECT_EQ(panel.reports[0].file, panel.folder + "/terrain/sky.bmp") << c.what;
    EXPECT_EQ(panel.reports[0].problem, c.problem) << c.what;
    EXPECT_TRUE(panel.reports[0].box) << c.what;
    EXPECT_EQ(OGL1::TexSlot[OGL1::SkyTextureSlot], 0) << c.what;
  }
  EXPECT_TRUE(panel.boxes.empty());
  OGL1::GLhRC = 0;
}

TEST_F(SceneTest, AMissingTerrainPictureEndsBeforeAnyList) {
  fs::remove("terrain/ba.jpg");
  EXPECT_EQ(StartExpectingEnd(), 1);
  ASSERT_EQ(panel.reports.size(), 1u);
  EXPECT_EQ(panel.reports[0].file, panel.folder + "/terrain/ba.jpg");
  EXPECT_EQ(panel.reports[0].problem, "the terrain picture does not exist");
  EXPECT_TRUE(panel.reports[0].box);
  EXPECT_FALSE(glIsList(Terrain::TerrainList));
}

// The folder itself is told once, by its full path, before any file in it is
// looked for: not as a missing ground picture.
TEST_F(SceneTest, AnUnusableDataFolderEndsStartUpNamingTheFolder) {
  const std::string full = (fs::current_path() / "terrain").string();
  const struct {
    const char* what;
    void (*make)();
    std::string problem;
  } cases[] = {
      {"a file", [] { WriteBytes("terrain", SmallSky()); }, "is not a folder (it is a regular file)"},
      {"a link to itself", [] { fs::create_symlink("terrain", "terrain"); },
       "cannot be opened: Too many levels of symbolic links"},
      {"nothing", [] {}, "does not exist"},
  };
  for (const auto& c : cases) {
    fs::remove_all("terrain");
    c.make();
    panel.reports.clear();
    EXPECT_EQ(StartExpectingEnd(), 1) << c.what;
    ASSERT_EQ(panel.reports.size(), 1u) << c.what;
    EXPECT_EQ(panel.reports[0].file, full) << c.what;
    EXPECT_EQ(panel.reports[0].problem, c.problem) << c.what;
    EXPECT_TRUE(panel.reports[0].box) << c.what;
    EXPECT_EQ(OGL1::TexSlot[OGL1::GroundTextureSlot], 0) << c.what;
    EXPECT_FALSE(glIsList(Terrain::TerrainList)) << c.what;
    OGL1::DeleteGLContext();
  }
}

// The scene is read from the folder it is given; the sky from there too, or
// from the folder beside the executable where that one has none. Without
// either the sky is drawn untextured and the given folder's is named.
TEST_F(SceneTest, TheGivenFolderIsReadAndTheSkyFallsBackToTheOneBesideTheExecutable) {
  const fs::path mine = fs::current_path() / "mine";
  fs::create_directory(mine);
  fs::copy_file("terrain/ba.jpg", mine / "ba.jpg");
  fs::copy_file("terrain/heightmap.raw", mine / "heightmap.raw");
  fs::remove("terrain/ba.jpg");  // so the working directory's folder cannot serve
  Motor::DataFolder = mine.string();
  Motor::InitEngine();
  EXPECT_TRUE(panel.reports.empty());
  EXPECT_TRUE(panel.boxes.empty());
  EXPECT_NE(OGL1::TexSlot[OGL1::SkyTextureSlot], 0);  // terrain/sky.bmp beside the executable
  EXPECT_NE(OGL1::TexSlot[OGL1::GroundTextureSlot], 0);
  EXPECT_TRUE(glIsList(Terrain::TerrainList));
  OGL1::DeleteGLContext();

  for (auto& slot : OGL1::TexSlot) slot = 0;
  panel.folder = (fs::current_path() / "elsewhere").string();
  Motor::InitEngine();
  ASSERT_EQ(panel.boxes.size(), 1u);
  EXPECT_EQ(panel.boxes[0].first, "Missing Texture: " + mine.string() + "/sky.bmp");
  EXPECT_TRUE(panel.reports.empty());
  EXPECT_EQ(OGL1::TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_TRUE(glIsList(Terrain::TerrainList));
}

TEST_F(SceneTest, AMissingShortOrFolderHeightmapEndsWithAReportAndNoList) {
  const std::string missing = "does not exist", folder = "is a directory",
                    shortFile = "is 4096 bytes long; a heightmap has 4194304 bytes (2048 x 2048)";
  for (const std::string& problem : {missing, shortFile, folder}) {
    fs::remove("terrain/heightmap.raw");
    if (problem == shortFile) WriteBytes("terrain/heightmap.raw", std::vector<std::uint8_t>(4096, 98));
    if (problem == folder) fs::create_directory("terrain/heightmap.raw");
    panel.reports.clear();
    EXPECT_EQ(StartExpectingEnd(), 1);
    ASSERT_EQ(panel.reports.size(), 1u);
    EXPECT_EQ(panel.reports[0].file, panel.folder + "/terrain/heightmap.raw");
    EXPECT_EQ(panel.reports[0].problem, problem);
    EXPECT_TRUE(panel.reports[0].box);
    EXPECT_FALSE(glIsList(Terrain::TerrainList));
    OGL1::DeleteGLContext();
  }
}

TEST_F(SceneTest, AResizeDuringTheBuildActsWhenTheListIsDone) {
  int calls = 0;
  panel.onYield = [&] {
    if (++calls == 10) {
      std::int32_t h = 200;
      OGL1::ResizeViewport(300, h);
    }
  };
  Motor::InitEngine();
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 300, 200}));
  glViewport(0, 0, 553, 417);
  glCallList(Terrain::TerrainList);
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 553, 417})) << "the list carried the resize";
}

// --- list 1 as GL holds it ---

// Heights with slopes everywhere, so every grid point has a normal of its own.
std::vector<std::uint8_t> SlopedHeights() {
  std::vector<std::uint8_t> heights(Terrain::MapBytes);
  for (int r = 0; r < Terrain::MapSize; ++r)
    for (int c = 0; c < Terrain::MapSize; ++c)
      heights[static_cast<std::size_t>(r) * Terrain::MapSize + c] = static_cast<std::uint8_t>(
          (c * 7 + r * 13 + (c * r) % 31) % 256);
  return heights;
}

// A grid point that list 1 drew, read back through GL's feedback.
struct DrawnPoint {
  int c, r;
  float height;
  std::array<float, 4> colour;
  std::array<float, 3> tex;
};

// Draws list 1 in feedback mode, seen from straight above through a window over
// the 3 x 3 grid points from (c0, r0), and returns the vertices that lie on grid
// points (the others are made by clipping at the window's edges, half a unit
// past the outer points). With `normalsAsTex` the texture coordinates are
// generated from the eye-space normals, which this camera makes (nx, -nz, ny).
std::vector<DrawnPoint> DrawnGridPoints(int c0, int r0, bool normalsAsTex) {
  constexpr int Span = 5, PixelsPerUnit = 10;  // world units across the window
  constexpr float Depth = 100;                 // the ortho volume's half depth
  const float x0 = static_cast<float>(c0 - 1023) - 0.5f, z0 = static_cast<float>(r0 - 1023) - 0.5f;
  glViewport(0, 0, Span * PixelsPerUnit, Span * PixelsPerUnit);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(x0, x0 + Span, -(z0 + Span), -z0, -Depth, Depth);
  glMatrixMode(GL_MODELVIEW);
  const GLfloat down[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};  // eye = (x, -z, y)
  glLoadMatrixf(down);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
  for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) {
    if (normalsAsTex) glEnable(gen);
    else glDisable(gen);
  }

  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glCallList(Terrain::TerrainList);
  const GLint used = glRenderMode(GL_RENDER);
  EXPECT_GT(used, 0) << "nothing drawn, or the feedback buffer overflowed";

  constexpr int VertexFloats = 11;  // x y z, r g b a, s t r q
  std::vector<DrawnPoint> points;
  for (GLint i = 0; i < used;) {
    EXPECT_EQ(buffer[i], GL_POLYGON_TOKEN);
    if (buffer[i] != GL_POLYGON_TOKEN) break;
    const int n = static_cast<int>(buffer[i + 1]);
    for (int k = 0; k < n; ++k) {
      const GLfloat* v = &buffer[i + 2 + k * VertexFloats];
      const float x = x0 + v[0] / PixelsPerUnit, z = z0 + Span - v[1] / PixelsPerUnit;
      const int c = static_cast<int>(std::lround(x)) + 1023, r = static_cast<int>(std::lround(z)) + 1023;
      if (std::abs(x - static_cast<float>(c - 1023)) > 0.01f || std::abs(z - static_cast<float>(r - 1023)) > 0.01f)
        continue;
      points.push_back({c, r, Depth * (1 - 2 * v[2]), {v[3], v[4], v[5], v[6]}, {v[7], v[8], v[9]}});
    }
    i += 2 + n * VertexFloats;
  }
  return points;
}

// Every grid point at the start of the first strip and the end of the last
// is drawn, each with its own height, texture coordinates and normal.
TEST_F(SceneTest, ListOneHoldsEachGridPointWithItsHeightTextureCoordinatesAndNormal) {
  WriteBytes(fs::path(dir.path().toStdString()) / "terrain/heightmap.raw", SlopedHeights());
  Motor::InitEngine();
  for (const auto& [c0, r0] : {std::pair{100, 100}, std::pair{1942, 1944}}) {
    std::set<std::pair<int, int>> want, seen;
    for (int r = r0; r <= r0 + 4; r += 2)
      for (int c = c0; c <= c0 + 4; c += 2) want.insert({c, r});
    for (const DrawnPoint& p : DrawnGridPoints(c0, r0, false)) {
      seen.insert({p.c, p.r});
      EXPECT_NEAR(p.height, Terrain::HeightScale(Terrain::HeightAt(p.c, p.r)), 1e-3) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[0], p.c / 2048.0, 1e-6) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[1], 1 - p.r / 2048.0, 1e-6) << p.c << ", " << p.r;
    }
    EXPECT_EQ(seen, want) << "the grid points drawn around " << c0 << ", " << r0;
    seen.clear();
    for (const DrawnPoint& p : DrawnGridPoints(c0, r0, true)) {
      seen.insert({p.c, p.r});
      const Math3D::Vec3 n = Math3D::SurfaceNormal(Terrain::GridPoint(p.c, p.r), Terrain::GridPoint(p.c, p.r + 2),
                                                   Terrain::GridPoint(p.c + 2, p.r + 2));
      EXPECT_NEAR(p.tex[0], n.x, 1e-5) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[1], -n.z, 1e-5) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[2], n.y, 1e-5) << p.c << ", " << p.r;
    }
    EXPECT_EQ(seen, want);
  }
}

// Before each strip the build sets the bar to that strip's width, yields, and
// makes the view's context current again, whatever the window's events did
// meanwhile; only then is the strip sent. A colour set during the first yield
// is compiled into the list where that yield fell: before the first strip.
TEST_F(SceneTest, EachStripIsSentAfterItsBarItsYieldAndTakingTheViewBack) {
  constexpr int ContextLostAt = 10;  // the yield during which the toolkit releases the context
  std::vector<std::size_t> widthsAtYield;
  panel.onYield = [&] {
    widthsAtYield.push_back(panel.shape2Widths.size());
    if (widthsAtYield.size() == 1) glColor4f(1, 0, 0, 1);
    if (widthsAtYield.size() == ContextLostAt) panel.context->doneCurrent();
  };
  Motor::InitEngine();
  panel.onYield = nullptr;
  ASSERT_EQ(widthsAtYield.size(), static_cast<std::size_t>(Terrain::StripCount));
  for (std::size_t k = 0; k < widthsAtYield.size(); ++k)  // the reset, then one width a strip so far
    ASSERT_EQ(widthsAtYield[k], k + 2) << "yield " << k << " before its strip's bar was set";

  for (const auto& [c0, r0] : {std::pair{100, 100}, std::pair{1942, 1944}}) {
    std::set<std::pair<int, int>> seen;
    for (const DrawnPoint& p : DrawnGridPoints(c0, r0, false)) {
      seen.insert({p.c, p.r});
      EXPECT_EQ(p.colour, (std::array<float, 4>{1, 0, 0, 1})) << p.c << ", " << p.r;
    }
    EXPECT_EQ(seen.size(), 9u) << "grid points drawn around " << c0 << ", " << r0;
  }
}

// The state the terrain's head sets, as text.
std::string HeadState() {
  std::array<GLfloat, 4> colour{};
  std::array<GLint, 2> mode{};
  GLint texture = 0;
  glGetFloatv(GL_CURRENT_COLOR, colour.data());
  glGetIntegerv(GL_POLYGON_MODE, mode.data());
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  std::string text = "colour";
  for (GLfloat v : colour) text += " " + std::to_string(v);
  return text + (mode[0] == GL_FILL && mode[1] == GL_FILL ? ", filled" : ", not filled") +
         (glIsEnabled(GL_CULL_FACE) ? ", culled" : ", not culled") + ", texture " + std::to_string(texture);
}

// The head goes into the head band's list and no other list of the table:
// the culled layer draws every chunk with it because it calls that list
// first, whatever is in view.
TEST_F(SceneTest, OnlyTheHeadBandsListSetsTheTerrainsHead) {
  Motor::InitEngine();
  const std::vector<OGL1::TerrainBand>& bands = OGL1::TerrainBands;
  ASSERT_GT(bands.size(), OGL1::TerrainHeadBand + 1);
  const auto unset = [] {
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  unset();
  const std::string unchanged = HeadState();
  glColor4f(1.0f, 1.0f, 1.0f, 0.6f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(OGL1::TexSlot[OGL1::GroundTextureSlot]));
  const std::string head = HeadState();
  for (std::size_t b = 0; b < bands.size(); ++b) {
    unset();
    glCallList(bands[b].list);
    EXPECT_EQ(HeadState(), b == OGL1::TerrainHeadBand ? head : unchanged) << "band " << b << "'s list";
    for (const OGL1::TerrainChunk& chunk : bands[b].chunks) {
      unset();
      glCallList(chunk.list);
      EXPECT_EQ(HeadState(), unchanged) << "chunk list " << chunk.list << " of band " << b;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneTest, BitmapTexturesTakeMipmapsOnlyForFlagOne) {
  panel.MakeContextCurrent();
  OGL1::GLhRC = 1;
  for (std::int16_t flag : std::initializer_list<std::int16_t>{0, 2, 1}) {
    Terrain::LoadBitmapTexture(7, "terrain/sky.bmp", flag);
    GLint min = 0, width = 0, level1 = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(min, flag == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR) << flag;
    EXPECT_EQ(width, 4);
    EXPECT_EQ(level1 > 0, flag == 1) << flag;
  }
  OGL1::GLhRC = 0;
}

// One frame of the default data, read back: sky above, ground below, not uniform.
TEST(DefaultData, AFrameShowsSkyAboveAndGroundBelow) {
  if (!test::HaveDefaultData()) GTEST_SKIP() << "no default data at " << QUARVEL_DEFAULT_DATA;
  test::GLTestPanel panel;
  test::StartUpOnDefaultData(panel);
  ASSERT_TRUE(panel.reports.empty()) << panel.reports[0].file << ": " << panel.reports[0].problem;
  panel.captureOnSwap = true;
  Motor::Obj[0].angleX = 10;  // a little down, so both show
  OGL1::RenderFrame();

  auto average = [&](int y0, int y1) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 553; ++x)
        for (int i = 0; i < 3; ++i) sum[i] += panel.lastFrame[(static_cast<std::size_t>(y) * 553 + x) * 3 + i];
    for (double& v : sum) v /= (y1 - y0) * 553.0;
    return sum;
  };
  const auto top = average(380, 417), bottom = average(0, 40);  // rows are bottom first
  EXPECT_GT(top[2], top[0]) << "the sky is bluer than red";
  double diff = 0;
  for (int i = 0; i < 3; ++i) diff += std::abs(top[i] - bottom[i]);
  EXPECT_GT(diff, 30) << "sky and ground look alike";
  std::size_t distinct = 0;
  for (std::size_t i = 3; i < panel.lastFrame.size(); i += 3 * 97)
    distinct += panel.lastFrame[i] != panel.lastFrame[0] || panel.lastFrame[i + 1] != panel.lastFrame[1];
  EXPECT_GT(distinct, 100u) << "the frame is uniform";
  OGL1::DeleteGLContext();
}

}  // namespace
