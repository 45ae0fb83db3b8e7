// Start-up with the scene's data: the terrain and sky lists, the loaders'
// problems and notices; and the scene as a value: one landscape loaded in
// place of another in the same context draws as it would in a fresh one, and
// a released scene leaves nothing behind.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "GLTestView.h"
#include "TerrainCameras.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "engine/Relief.h"
#include "engine/Scene.h"
#include "format/PlacementFile.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "image/BitmapFile.h"
#include "image/PictureDecoder.h"
#include "math3d/Math3D.h"
#include "terrain/Mesh.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 4 x 2 sky: the bottom row dark blue, the top row light blue.
std::vector<std::uint8_t> SmallSky() {
  std::vector<std::uint8_t> f(54 + 2 * 12, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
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
  for (std::size_t x = 0; x < 4; ++x) {
    f[54 + 3 * x] = 120;       // bottom row: blue 120
    f[54 + 12 + 3 * x] = 250;  // top row: blue 250
  }
  return f;
}

// A program folder of the test's own: the data folder terrain/ in it holds a
// green ground, the small sky and heights that climb a step every 200 columns.
class SceneTest : public ::testing::Test {
 protected:
  test::GLTestView view;
  QTemporaryDir dir;
  fs::path root, data;
  Motor::SceneFolders folders;
  test::RecordingProgress progress;

  void SetUp() override {
    root = dir.path().toStdString();
    data = root / "terrain";
    fs::create_directories(data);
    QImage ground(64, 64, QImage::Format_RGB32);
    ground.fill(qRgb(40, 160, 60));
    ASSERT_TRUE(ground.save(QString::fromStdString((data / "ba.jpg").string())));
    WriteBytes(data / "sky.bmp", SmallSky());
    std::vector<std::uint8_t> heights(Terrain::MapBytes);
    for (std::size_t k = 0; k < heights.size(); ++k) heights[k] = static_cast<std::uint8_t>(98 + (k % 2048) / 200);
    WriteBytes(data / "heightmap.raw", heights);
    folders = {data.string(), root.string()};
    view.StartView();
  }
  test::Loaded Load() { return view.Load(folders, progress); }
  // Why the load failed, as "file: problem"; no list may be left.
  std::string Refusal() {
    const test::Loaded l = Load();
    EXPECT_FALSE(l.scene);
    EXPECT_FALSE(glIsList(OGL1::TerrainList)) << "a list was left";
    EXPECT_FALSE(glIsTexture(1)) << "a texture was left";
    return l.problem.file + ": " + l.problem.problem;
  }
};

TEST_F(SceneTest, StartUpLoadsBothTexturesAndCompilesBothLists) {
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene) << l.problem.file << ": " << l.problem.problem;
  EXPECT_TRUE(l.notices.empty());
  const OGL1::SceneLists& lists = l.scene->lists;
  EXPECT_NE(lists.TexSlot[OGL1::GroundTextureSlot], 0);
  EXPECT_NE(lists.TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_NE(lists.TexSlot[OGL1::GroundTextureSlot], lists.TexSlot[OGL1::SkyTextureSlot]);
  // The first scene of a context: its terrain and sky are lists 1 and 3.
  EXPECT_EQ(lists.terrainList, unsigned{OGL1::TerrainList});
  EXPECT_EQ(lists.skyList, unsigned{OGL1::SkyList});
  EXPECT_TRUE(glIsList(lists.terrainList));
  EXPECT_TRUE(glIsList(lists.skyList));
  EXPECT_EQ(l.scene->folder, data.string());
  EXPECT_EQ(l.scene->heights.at(199, 7), 0);
  EXPECT_EQ(l.scene->heights.at(2047, 7), 10);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The loading bar: reset, then one width a strip, ending just short of 8175 twips.
  EXPECT_EQ(progress.betweenStrips, Terrain::StripCount);
  ASSERT_EQ(progress.bars.size(), static_cast<std::size_t>(Terrain::StripCount) + 1);
  EXPECT_EQ(progress.bars.front(), 0.0f);
  EXPECT_NEAR(progress.bars[1], 419.88f, 0.01f);
  EXPECT_NEAR(progress.bars.back(), 8170.80f, 0.01f);

  view.Frame(lists);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneTest, TheSkyListTurnsFogAndCullingOffAndKeepsTheModelView) {
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glLoadIdentity();
  glRotatef(30, 1, 0, 0);
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  glCallList(l.scene->lists.skyList);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, l.scene->lists.TexSlot[OGL1::SkyTextureSlot]);
}

TEST_F(SceneTest, AMissingSkyIsToldAndStartUpGoesOnUntextured) {
  fs::remove(data / "sky.bmp");
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  ASSERT_EQ(l.notices.size(), 1u);
  EXPECT_EQ(l.notices[0].text, "Missing Texture: " + (data / "sky.bmp").string());
  EXPECT_EQ(l.notices[0].title, "Texture Load Error");
  EXPECT_EQ(l.notices[0].problem.file, "");
  EXPECT_EQ(l.scene->lists.TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_TRUE(glIsList(l.scene->lists.skyList));
  glCallList(l.scene->lists.skyList);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

// A folder in the sky's place once threw out of start-up.
TEST_F(SceneTest, ASkyThatIsAFolderIsToldAndStartUpGoesOnUntextured) {
  fs::remove(data / "sky.bmp");
  fs::create_directory(data / "sky.bmp");
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  ASSERT_EQ(l.notices.size(), 1u);
  EXPECT_EQ(l.notices[0].text, "");
  EXPECT_EQ(l.notices[0].problem.file, (data / "sky.bmp").string());
  EXPECT_EQ(l.notices[0].problem.problem, "is a directory");
  EXPECT_EQ(l.scene->lists.TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_TRUE(glIsList(l.scene->lists.terrainList));
}

TEST_F(SceneTest, ABrokenSkyIsToldWithWhatIsWrongAndIsNotRead) {
  const std::int32_t maxSide = view.caps.maxTexture;
  const std::string max = std::to_string(maxSide);
  auto withField = [](std::size_t at, std::uint32_t v) {
    std::vector<std::uint8_t> f = SmallSky();
    for (std::size_t i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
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
      {"wider than GL takes", withField(18, static_cast<std::uint32_t>(maxSide) + 1),
       "is " + std::to_string(maxSide + 1) + " x 2 pixels; this OpenGL takes at most " + max + " x " + max},
      {"pixels past its end", withField(10, 0xFFFFFFF0),
       "has its pixels at offset 4294967280, past its end at byte 78"},
      {"a device", {}, "is not a regular file (it is a character device)"},
  };
  const std::string sky = (data / "sky.bmp").string();
  for (const auto& c : cases) {
    fs::remove(sky);
    if (c.file.empty()) fs::create_symlink("/dev/null", sky);
    else WriteBytes(sky, c.file);
    Motor::LoadProblem problem;
    const std::optional<Motor::SceneSource> source = Motor::ReadScene(folders, maxSide, problem);
    ASSERT_TRUE(source) << c.what << ": " << problem.problem;
    ASSERT_EQ(source->notices.size(), 1u) << c.what;
    EXPECT_EQ(source->notices[0].text, "") << c.what;
    EXPECT_EQ(source->notices[0].problem.file, sky) << c.what;
    EXPECT_EQ(source->notices[0].problem.problem, c.problem) << c.what;
    EXPECT_FALSE(source->sky) << c.what;
  }
}

TEST_F(SceneTest, AMissingTerrainPictureEndsBeforeAnyList) {
  fs::remove(data / "ba.jpg");
  EXPECT_EQ(Refusal(), (data / "ba.jpg").string() + ": the terrain picture does not exist");
}

// The folder itself is told once, by its full path, before any file in it is
// looked for: not as a missing ground picture.
TEST_F(SceneTest, AnUnusableDataFolderIsTheProblemNamingTheFolder) {
  const fs::path folder = data;
  const struct {
    const char* what;
    std::function<void()> make;
    std::string problem;
  } cases[] = {
      {"a file", [&] { WriteBytes(folder, SmallSky()); }, "is not a folder (it is a regular file)"},
      {"a link to itself", [&] { fs::create_symlink("terrain", folder); },
       "cannot be opened: Too many levels of symbolic links"},
      {"nothing", [] {}, "does not exist"},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    c.make();
    EXPECT_EQ(Refusal(), folder.string() + ": " + c.problem) << c.what;
  }
}

// The scene is read from the folder it is given; the sky from there too, or
// from the folder beside the executable where that one has none. Without
// either the sky is drawn untextured and the given folder's is named.
TEST_F(SceneTest, TheGivenFolderIsReadAndTheSkyFallsBackToTheOneBesideTheExecutable) {
  const fs::path mine = root / "mine";
  fs::create_directory(mine);
  fs::copy_file(data / "ba.jpg", mine / "ba.jpg");
  fs::copy_file(data / "heightmap.raw", mine / "heightmap.raw");
  fs::remove(data / "ba.jpg");  // so the program folder's data cannot serve
  folders.data = mine.string();
  test::Loaded l = Load();
  ASSERT_TRUE(l.scene) << l.problem.file << ": " << l.problem.problem;
  EXPECT_TRUE(l.notices.empty());
  EXPECT_NE(l.scene->lists.TexSlot[OGL1::SkyTextureSlot], 0);  // terrain/sky.bmp beside the executable
  EXPECT_NE(l.scene->lists.TexSlot[OGL1::GroundTextureSlot], 0);
  EXPECT_TRUE(glIsList(l.scene->lists.terrainList));
  Motor::ReleaseScene(*l.scene);

  folders.programFolder = (root / "elsewhere").string();
  l = Load();
  ASSERT_TRUE(l.scene);
  ASSERT_EQ(l.notices.size(), 1u);
  EXPECT_EQ(l.notices[0].text, "Missing Texture: " + (mine / "sky.bmp").string());
  EXPECT_EQ(l.scene->lists.TexSlot[OGL1::SkyTextureSlot], 0);
  EXPECT_TRUE(glIsList(l.scene->lists.terrainList));
}

TEST_F(SceneTest, AMissingShortOrFolderHeightmapIsTheProblemAndLeavesNoList) {
  const std::string missing = "does not exist", folder = "is a directory",
                    shortFile = "is 4096 bytes long; a heightmap has 4194304 bytes (2048 x 2048)";
  const fs::path heights = data / "heightmap.raw";
  for (const std::string& problem : {missing, shortFile, folder}) {
    fs::remove(heights);
    if (problem == shortFile) WriteBytes(heights, std::vector<std::uint8_t>(4096, 98));
    if (problem == folder) fs::create_directory(heights);
    EXPECT_EQ(Refusal(), heights.string() + ": " + problem);
  }
}

// Between strips a band's list is open: a resize then is held, not compiled
// into the list, until the window applies it once the build is done.
TEST_F(SceneTest, AResizeDuringTheBuildIsHeldOutOfTheList) {
  progress.onBetweenStrips = [&] {
    if (progress.betweenStrips == 10) {
      std::int32_t h = 200;
      view.viewport.Resize(300, h);
    }
  };
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 553, 417})) << "the resize acted inside the build";
  view.viewport.ApplyHeld();
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 300, 200}));
  glViewport(0, 0, 553, 417);
  glCallList(l.scene->lists.terrainList);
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

// Draws the terrain list in feedback mode, seen from straight above through
// a window over the 3 x 3 grid points from (c0, r0), and returns the vertices
// that lie on grid points (the others are made by clipping at the window's
// edges, half a unit past the outer points). With `normalsAsTex` the texture coordinates are
// generated from the eye-space normals, which this camera makes (nx, -nz, ny).
std::vector<DrawnPoint> DrawnGridPoints(GLuint terrainList, int c0, int r0, bool normalsAsTex) {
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
  glCallList(terrainList);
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
  WriteBytes(data / "heightmap.raw", SlopedHeights());
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  const Terrain::HeightGrid& heights = l.scene->heights;
  const GLuint list = l.scene->lists.terrainList;
  for (const auto& [c0, r0] : {std::pair{100, 100}, std::pair{1942, 1944}}) {
    std::set<std::pair<int, int>> want, seen;
    for (int r = r0; r <= r0 + 4; r += 2)
      for (int c = c0; c <= c0 + 4; c += 2) want.insert({c, r});
    for (const DrawnPoint& p : DrawnGridPoints(list, c0, r0, false)) {
      seen.insert({p.c, p.r});
      EXPECT_NEAR(p.height, Terrain::HeightScale(heights.at(p.c, p.r)), 1e-3) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[0], p.c / 2048.0, 1e-6) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[1], 1 - p.r / 2048.0, 1e-6) << p.c << ", " << p.r;
    }
    EXPECT_EQ(seen, want) << "the grid points drawn around " << c0 << ", " << r0;
    seen.clear();
    for (const DrawnPoint& p : DrawnGridPoints(list, c0, r0, true)) {
      seen.insert({p.c, p.r});
      const Math3D::Vec3 n = Math3D::SurfaceNormal(Terrain::GridPoint(heights, p.c, p.r),
                                                   Terrain::GridPoint(heights, p.c, p.r + 2),
                                                   Terrain::GridPoint(heights, p.c + 2, p.r + 2));
      EXPECT_NEAR(p.tex[0], n.x, 1e-5) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[1], -n.z, 1e-5) << p.c << ", " << p.r;
      EXPECT_NEAR(p.tex[2], n.y, 1e-5) << p.c << ", " << p.r;
    }
    EXPECT_EQ(seen, want);
  }
}

// Before each strip the build sets the bar to that strip's width and then
// gives the window's events their moment; only then is the strip sent. A
// colour set during the first such moment is compiled into the list where it
// fell: before the first strip.
TEST_F(SceneTest, EachStripIsSentAfterItsBarAndItsMomentBetweenStrips) {
  std::vector<std::size_t> widthsAtMoment;
  progress.onBetweenStrips = [&] {
    widthsAtMoment.push_back(progress.bars.size());
    if (widthsAtMoment.size() == 1) glColor4f(1, 0, 0, 1);
  };
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  ASSERT_EQ(widthsAtMoment.size(), static_cast<std::size_t>(Terrain::StripCount));
  for (std::size_t k = 0; k < widthsAtMoment.size(); ++k)  // the reset, then one width a strip so far
    ASSERT_EQ(widthsAtMoment[k], k + 2) << "moment " << k << " before its strip's bar was set";

  for (const auto& [c0, r0] : {std::pair{100, 100}, std::pair{1942, 1944}}) {
    std::set<std::pair<int, int>> seen;
    for (const DrawnPoint& p : DrawnGridPoints(l.scene->lists.terrainList, c0, r0, false)) {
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
  const test::Loaded l = Load();
  ASSERT_TRUE(l.scene);
  const std::vector<OGL1::TerrainBand>& bands = l.scene->lists.bands;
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
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(l.scene->lists.TexSlot[OGL1::GroundTextureSlot]));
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
  Image::Picture sky;
  std::string problem;
  ASSERT_TRUE(Image::ReadBitmapFile((data / "sky.bmp").string(), view.caps.maxTexture, sky, problem)) << problem;
  OGL1::SceneLists lists;
  for (std::int16_t flag : std::initializer_list<std::int16_t>{0, 2, 1}) {
    ASSERT_TRUE(OGL1::UploadTexture(lists, 7, sky.width, sky.height, sky.rows.data(), flag, problem)) << problem;
    GLint min = 0, width = 0, level1 = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(min, flag == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR) << flag;
    EXPECT_EQ(width, 4);
    EXPECT_EQ(level1 > 0, flag == 1) << flag;
  }
  OGL1::ReleaseSceneLists(lists);
}

// --- the default data ---

// One frame of the default data, read back: sky above, ground below, not uniform.
TEST(DefaultData, AFrameShowsSkyAboveAndGroundBelow) {
  if (!test::HaveDefaultData()) GTEST_SKIP() << "no default data at " << QUARVEL_DEFAULT_DATA;
  test::GLTestView view;
  const test::Loaded start = test::StartUpOn(view);
  ASSERT_TRUE(start.scene) << start.problem.file << ": " << start.problem.problem;
  view.flight.Obj[0].angleX = 10;  // a little down, so both show
  view.Frame(start.scene->lists);
  const std::vector<std::uint8_t>& frame = view.frame;

  auto average = [&](int y0, int y1) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 553; ++x)
        for (std::size_t i = 0; i < 3; ++i)
          sum[i] += frame[(static_cast<std::size_t>(y) * 553 + static_cast<std::size_t>(x)) * 3 + i];
    for (double& v : sum) v /= (y1 - y0) * 553.0;
    return sum;
  };
  const auto top = average(380, 417), bottom = average(0, 40);  // rows are bottom first
  EXPECT_GT(top[2], top[0]) << "the sky is bluer than red";
  double diff = 0;
  for (std::size_t i = 0; i < 3; ++i) diff += std::abs(top[i] - bottom[i]);
  EXPECT_GT(diff, 30) << "sky and ground look alike";
  std::size_t distinct = 0;
  for (std::size_t i = 3; i < frame.size(); i += 3 * 97) distinct += frame[i] != frame[0] || frame[i + 1] != frame[1];
  EXPECT_GT(distinct, 100u) << "the frame is uniform";
}

// --- the scene as a value ---

// Imported data in the test's folder: a plain 300 levels up in the area,
// padding at 0 around it, and one cone whose top stands 2000 levels above
// the plain; placement.txt says where it lies.
class ImportedSceneTest : public SceneTest {
 protected:
  static constexpr int Peak = 1000, Plain = 300, Rise = 2000;
  static constexpr Format::SampleArea Area{200, 200, 1600, 1600};

  void SetUp() override {
    SceneTest::SetUp();
    std::vector<std::uint8_t> wide(2 * Terrain::MapBytes, 0);
    for (int row = Area.row; row < Area.row + Area.height; ++row) {
      for (int column = Area.column; column < Area.column + Area.width; ++column) {
        const double off = std::hypot(column - Peak, row - Peak);
        const int sample = Plain + static_cast<int>(std::max(0.0, Rise - 10 * off));
        const std::size_t at = 2 * (static_cast<std::size_t>(row) * Terrain::MapSize + column);
        wide[at] = static_cast<std::uint8_t>(sample & 0xff);
        wide[at + 1] = static_cast<std::uint8_t>(sample >> 8);
      }
    }
    WriteBytes(data / "heightmap16.raw", wide);
    Format::PlacementRecord r;
    r.crsWkt = R"(LOCAL_CS["test"])";
    r.crsName = "test";
    r.columnStep = {30, 0};
    r.rowStep = {0, -30};
    r.metresPerStep = 30;
    r.metresPerByte = 1;
    r.seaLevelSample = -500;
    r.area = Area;
    const std::string text = Format::PlacementText(r);
    WriteBytes(data / "placement.txt", {text.begin(), text.end()});
  }

  // The scene `flown` rebuilt at `factor`, whole.
  std::unique_ptr<Motor::Scene> Rebuilt(Motor::Scene& flown, double factor) {
    Motor::ReliefBuild build(flown, Motor::ImportedReliefOf(flown), factor);
    while (build.Step(progress)) {
    }
    return build.Take(flown);
  }
  // A frame over the cone from the south-east, looking down at it.
  void FrameOverThePeak(const Motor::Scene& scene) {
    view.flight.Obj[0] = {-60.0f, -260.0f, -300.0f, 35.0f, -30.0f, 0.0f, 0.05f};
    view.flight.counters = {};
    view.Frame(scene.lists);
  }
};

// A step stretches every height about the area's lowest ground: the cone
// stands twice as high above the plain at x2 and half as high at x0.5, the
// plain stays where it was, and the same ground is the same metres above
// sea level at every exaggeration.
TEST_F(ImportedSceneTest, AStepStretchesTheHeightsAboutTheLowestGroundWithTheirMetres) {
  test::Loaded l = Load();
  ASSERT_TRUE(l.scene) << l.problem.file << ": " << l.problem.problem;
  ASSERT_TRUE(Motor::CanExaggerate(*l.scene));
  const auto above = [](const Motor::Scene& s, int column, int row) {
    return -Math3D::GroundHeight(s.heights, static_cast<float>(column), static_cast<float>(row));
  };
  const float plain = above(*l.scene, Area.column + 5, Area.row + 5);
  const float rise = above(*l.scene, Peak, Peak) - plain;
  ASSERT_FLOAT_EQ(rise, Rise / 20.0f);
  const double peakMetres = l.scene->placement->scale.Metres(above(*l.scene, Peak, Peak));
  for (const double factor : {2.0, 0.5, 10.0}) {
    const std::unique_ptr<Motor::Scene> s = Rebuilt(*l.scene, factor);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->exaggeration, factor);
    EXPECT_FLOAT_EQ(above(*s, Area.column + 5, Area.row + 5), plain) << "x" << factor;
    EXPECT_FLOAT_EQ(above(*s, Peak, Peak) - plain, static_cast<float>(rise * factor)) << "x" << factor;
    EXPECT_NEAR(s->placement->scale.Metres(above(*s, Peak, Peak)), peakMetres, 1e-6) << "x" << factor;
    EXPECT_NEAR(s->placement->scale.MetresPerUnit() * factor, l.scene->placement->scale.MetresPerUnit(), 1e-9);
    Motor::ReleaseScene(*s);
  }
}

// The rebuilt scene draws with the textures and sky list of the one it
// replaces, which releasing that one leaves alone (its terrain goes), also
// where the sky list lies among its terrain's lists, as a reloaded scene's
// does; a rebuild given up half way leaves them too. Back at x1, the
// picture is the first one, byte for byte.
TEST_F(ImportedSceneTest, ARebuiltSceneTakesOverTheTexturesAndSkyAndX1DrawsAsAtFirst) {
  test::Loaded start = Load();
  ASSERT_TRUE(start.scene) << start.problem.file << ": " << start.problem.problem;
  test::Loaded l = Load();  // in place of the first, as a reload
  ASSERT_TRUE(l.scene);
  Motor::ReleaseScene(*start.scene);
  ASSERT_GE(l.scene->lists.skyList, l.scene->lists.runFirst);
  FrameOverThePeak(*l.scene);
  const std::vector<std::uint8_t> first = view.frame;
  const test::HeldNames kept = test::NamesHeldBy(l.scene->lists);
  const unsigned sky = l.scene->lists.skyList;
  const auto keptAlive = [&](const char* when) {
    for (const GLuint name : kept.textures) EXPECT_TRUE(glIsTexture(name)) << when << ": texture " << name << " gone";
    EXPECT_TRUE(glIsList(sky)) << when << ": the sky list is gone";
  };

  std::unique_ptr<Motor::Scene> doubled = Rebuilt(*l.scene, 2);
  ASSERT_TRUE(doubled);
  Motor::ReleaseScene(*l.scene);
  keptAlive("the first scene released");
  for (const GLuint list : kept.lists) {
    if (list == sky) continue;
    EXPECT_FALSE(glIsList(list)) << "the first scene's list " << list << " was left";
  }
  FrameOverThePeak(*doubled);
  EXPECT_FALSE(view.frame == first) << "x2 draws as x1";

  {
    Motor::ReliefBuild givenUp(*doubled, Motor::ImportedReliefOf(*doubled), 5);
    for (int step = 0; step < 4; ++step) ASSERT_TRUE(givenUp.Step(progress));
    givenUp.Abandon();
  }
  keptAlive("a rebuild given up");

  std::unique_ptr<Motor::Scene> back = Rebuilt(*doubled, 1);
  ASSERT_TRUE(back);
  Motor::ReleaseScene(*doubled);
  keptAlive("the x2 scene released");
  FrameOverThePeak(*back);
  EXPECT_TRUE(view.frame == first) << "x1 after x2 differs from the first frame";
  Motor::ReleaseScene(*back);
}

// A second landscape beside the default one: its heights the default's
// shifted 300 columns east and 200 rows south (wrapping round), its ground
// the default's mirrored, and no sky of its own, so the one beside the
// executable stands in.
class SceneValueTest : public ::testing::Test {
 protected:
  static constexpr int FixedMapThreshold = 128 << 10;  // glibc's start value
  QTemporaryDir dir;
  Motor::SceneFolders a = test::DefaultFolders(), b;

  void SetUp() override {
    if (!test::HaveDefaultData()) GTEST_SKIP() << "no default data at " << QUARVEL_DEFAULT_DATA;
    // glibc raises the size from which it maps a block of its own each time
    // such a block is freed, so a scene's large buffers (heights, pictures)
    // soon come from the heap instead, and memory grows in steps until the
    // heap's free pieces fit them (about 60 MB over ten reloads, then none).
    // A fixed size, as at the process's start, gives each one back when it is
    // freed: what memory then holds is what the scenes keep.
    mallopt(M_MMAP_THRESHOLD, FixedMapThreshold);
    const fs::path from = a.data, to = dir.path().toStdString();
    const std::vector<std::uint8_t> heights = ReadBytes(from / "heightmap.raw");
    ASSERT_EQ(heights.size(), Terrain::MapBytes);
    std::vector<std::uint8_t> shifted(Terrain::MapBytes);
    constexpr std::size_t East = 300, South = 200, Side = Terrain::MapSize;
    for (std::size_t r = 0; r < Side; ++r)
      for (std::size_t c = 0; c < Side; ++c)
        shifted[(r + South) % Side * Side + (c + East) % Side] = heights[r * Side + c];
    WriteBytes(to / "heightmap.raw", shifted);
    const QImage ground(QString::fromStdString((from / "ba.jpg").string()));
    ASSERT_FALSE(ground.isNull());
    ASSERT_TRUE(ground.mirrored(true, false).save(QString::fromStdString((to / "ba.jpg").string()), "JPEG"));
    b = {to.string(), a.programFolder};
  }

  // The frames of `lists` at the start view and two cameras of the shared
  // table, each from fresh counters.
  static std::vector<std::vector<std::uint8_t>> Frames(test::GLTestView& view, const OGL1::SceneLists& lists) {
    std::vector<std::vector<std::uint8_t>> frames;
    const Motor::ObjState start = view.flight.Obj[0];
    view.flight.counters = {};
    view.Frame(lists);
    frames.push_back(view.frame);
    for (const test::TerrainCamera& camera : test::TerrainCameras()) {
      if (std::string(camera.name) != "down" && std::string(camera.name) != "north edge in") continue;
      test::ApplyCamera(view, camera);
      view.flight.counters = {};
      view.Frame(lists);
      frames.push_back(view.frame);
    }
    view.flight.Obj[0] = start;
    view.light = test::StartLight;
    view.controls = test::StartFrameControls();
    return frames;
  }

  // The process's resident memory in bytes.
  static std::size_t ResidentBytes() {
    std::size_t size = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%zu %zu", &size, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  }
};

// Scene B loaded into the context that holds scene A, and A released, draws
// byte for byte what a fresh context's start-up on B draws, though its lists
// and textures have other names.
TEST_F(SceneValueTest, ASceneLoadedInPlaceOfAnotherDrawsAsInAFreshContext) {
  std::vector<std::vector<std::uint8_t>> reloaded, ofA;
  {
    test::GLTestView view;
    const test::Loaded sceneA = test::StartUpOn(view, a);
    ASSERT_TRUE(sceneA.scene) << sceneA.problem.file << ": " << sceneA.problem.problem;
    ofA = Frames(view, sceneA.scene->lists);
    test::RecordingProgress progress;
    const test::Loaded sceneB = view.Load(b, progress);
    ASSERT_TRUE(sceneB.scene) << sceneB.problem.file << ": " << sceneB.problem.problem;
    EXPECT_TRUE(sceneB.notices.empty()) << "the sky beside the executable stands in";
    EXPECT_NE(sceneB.scene->lists.terrainList, sceneA.scene->lists.terrainList);
    EXPECT_NE(sceneB.scene->lists.TexSlot[OGL1::GroundTextureSlot],
              sceneA.scene->lists.TexSlot[OGL1::GroundTextureSlot]);
    Motor::ReleaseScene(*sceneA.scene);
    reloaded = Frames(view, sceneB.scene->lists);
  }
  std::vector<std::vector<std::uint8_t>> fresh;
  {
    test::GLTestView view;
    const test::Loaded sceneB = test::StartUpOn(view, b);
    ASSERT_TRUE(sceneB.scene) << sceneB.problem.file << ": " << sceneB.problem.problem;
    fresh = Frames(view, sceneB.scene->lists);
  }
  ASSERT_EQ(reloaded.size(), 3u);
  ASSERT_EQ(fresh.size(), reloaded.size());
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    EXPECT_TRUE(reloaded[k] == fresh[k]) << "view " << k << ": scene B after A differs from B in a fresh context";
    EXPECT_FALSE(reloaded[k] == ofA[k]) << "view " << k << ": scene B drew as scene A";
  }
}

// Scenes loaded one in place of another, twenty times: each released scene's
// lists and textures are gone from the context, and none is kept in memory.
// A scene kept would cost some 60 MB (its lists, textures and heights), so
// eighteen of them would pass the bound by far; the bound is no memory
// target, which the real viewer's own figure is (tools/reload-memory.sh),
// and leaves room for what the driver's threads hold now and then on a busy
// machine.
TEST_F(SceneValueTest, AReleasedSceneLeavesNothingBehind) {
  constexpr int Reloads = 20;
  constexpr std::size_t MostGrowth = 100u << 20;
  test::GLTestView view;
  test::Loaded current = test::StartUpOn(view, a);
  ASSERT_TRUE(current.scene);
  std::size_t residentAtSecond = 0;
  for (int reload = 1; reload <= Reloads; ++reload) {
    test::RecordingProgress progress;
    test::Loaded next = view.Load(reload % 2 == 1 ? b : a, progress);
    ASSERT_TRUE(next.scene) << "reload " << reload << ": " << next.problem.file << ": " << next.problem.problem;
    const test::HeldNames held = test::NamesHeldBy(current.scene->lists);
    ASSERT_FALSE(held.textures.empty());
    ASSERT_GT(held.lists.size(), 2u);
    Motor::ReleaseScene(*current.scene);
    for (const GLuint name : held.textures)
      EXPECT_FALSE(glIsTexture(name)) << "reload " << reload << ": texture " << name << " left";
    for (const GLuint list : held.lists)
      EXPECT_FALSE(glIsList(list)) << "reload " << reload << ": list " << list << " left";
    if (HasFailure()) return;
    current = std::move(next);
    view.Frame(current.scene->lists);
    if (reload == 2) residentAtSecond = ResidentBytes();
  }
  const std::size_t resident = ResidentBytes();
  EXPECT_LE(resident, residentAtSecond + MostGrowth)
      << "resident memory grew by " << (resident - residentAtSecond) / 1024 << " kB from reload 2 to " << Reloads;
}

}  // namespace
