// The culled terrain layer: the same picture as list 1 whole, from every camera
// of the shared table and in every frame from the first; which boxes the view
// test leaves out; the chunk lists it calls; its waits on the batches' fences;
// and chunk lists numbered clear of every other list.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "TerrainCameras.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/Mesh.h"

namespace {

namespace fs = std::filesystem;

// Start-up on the default data, from its folder.
class CullTest : public ::testing::Test {
 protected:
  test::GLTestView view;
  test::Loaded start;

  void SetUp() override {
    if (!test::HaveDefaultData()) GTEST_SKIP() << "no default data at " << QUARVEL_DEFAULT_DATA;
    start = test::StartUpOn(view);
    ASSERT_TRUE(start.scene) << start.problem.file << ": " << start.problem.problem;
  }
  const OGL1::SceneLists& sceneLists() const { return start.scene->lists; }

  // One frame under `culled`, read back; the counters as in the frame before.
  std::vector<std::uint8_t> Frame(bool culled) {
    view.cull.cull = culled;
    view.flight.counters = {};
    view.Frame(sceneLists());
    return view.frame;
  }

  static std::size_t BytesThatDiffer(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t differ = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) differ += a[i] != b[i];
    return differ;
  }
};

// Consecutive frames under the same camera are the same picture from the
// first after start-up on: a frame depends on nothing the one before left.
TEST_F(CullTest, ConsecutiveFramesAreTheSameFromTheFirst) {
  view.Frame(sceneLists());
  const std::vector<std::uint8_t> first = view.frame;
  for (int frame = 2; frame <= 3; ++frame) {
    view.Frame(sceneLists());
    EXPECT_EQ(BytesThatDiffer(view.frame, first), 0u) << "frame " << frame << " against frame 1";
  }
}

// Culling leaves out only what could not be seen: byte for byte the same
// frame, at every camera, and where the view misses part of the map it is
// left out indeed. The first camera's first frame is the first after start-up.
TEST_F(CullTest, EveryCameraDrawsTheSamePictureCulledAsWhole) {
  for (const test::TerrainCamera& camera : test::TerrainCameras()) {
    test::ApplyCamera(view, camera);
    const std::vector<std::uint8_t> whole = Frame(false), culled = Frame(true);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(camera.width) * camera.height * 3) << camera.name;
    ASSERT_EQ(culled.size(), whole.size()) << camera.name;
    EXPECT_EQ(BytesThatDiffer(whole, culled), 0u) << camera.name << ": bytes that differ";

    const std::vector<bool> inView = OGL1::ChunksInView(sceneLists());  // under the frame's matrices, still loaded
    const auto drawn = static_cast<std::size_t>(std::count(inView.begin(), inView.end(), true));
    if (camera.eyeY > 1000) EXPECT_EQ(drawn, inView.size()) << camera.name << ": the whole map is in view";
    else EXPECT_LT(drawn, inView.size()) << camera.name << ": no chunk left out";
  }
  // The culled frames waited on fences between their batches (llvmpipe has
  // them; without, every batch of a frame may be held at once).
  EXPECT_TRUE(OGL1::ContextHasFences());
  EXPECT_TRUE(view.cull.contextHasFences) << "as found when the context was made";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The layer calls the chunk lists in view and no other; at a low camera that
// is fewer than the map has (the pictures alone would not tell a layer that
// draws every chunk apart).
TEST_F(CullTest, TheLayerCallsTheChunkListsInViewAndNoOther) {
  const std::set<std::string> low = {"start", "down", "north edge out", "corner"};
  for (const test::TerrainCamera& camera : test::TerrainCameras()) {
    if (!low.count(camera.name)) continue;
    test::ApplyCamera(view, camera);
    Frame(true);
    const std::vector<bool> inView = OGL1::ChunksInView(sceneLists());
    EXPECT_EQ(view.stats.chunkListsCalled, static_cast<std::size_t>(std::count(inView.begin(), inView.end(), true)))
        << camera.name;
    EXPECT_LT(view.stats.chunkListsCalled, inView.size()) << camera.name;
  }
  // Whole, the terrain list calls every chunk list.
  Frame(false);
  EXPECT_EQ(view.stats.chunkListsCalled, OGL1::ChunksInView(sceneLists()).size());
}

// --- the view test on made-up boxes ---

// The viewer's projection (55 degrees, 553 x 417, near 1, far 32000) and its
// start view (the eye 172 up at the origin, looking north along -z), both
// column-major.
constexpr double HalfHeight = 27.5 * std::numbers::pi / 180;  // half the field of view, up and down
struct StartViewMatrices {
  double projection[16] = {}, modelView[16] = {};
  StartViewMatrices() {
    const double f = 1 / std::tan(HalfHeight), aspect = 553.0 / 417.0, n = 1, far = 32000;
    projection[0] = f / aspect;
    projection[5] = f;
    projection[10] = (far + n) / (n - far);
    projection[11] = -1;
    projection[14] = 2 * far * n / (n - far);
    for (int k = 0; k < 4; ++k) modelView[k * 5] = 1;
    modelView[13] = -172;
  }
};

// A box is left out only when it lies wholly outside a plane by more than one
// world unit: 1.5 outside it is skipped; 0.5 outside, or reaching 0.5 inside,
// it is drawn. Each box reaches `reach` into the view past the plane
// (negative: it stays that far outside) with one corner, and the rest of it
// lies farther out, at places that every other plane has well inside.
TEST(ChunkViewTest, ABoxIsLeftOutOnlyWhenItLiesMoreThanAUnitOutsideAPlane) {
  const StartViewMatrices m;
  const OGL1::ViewVolume view = OGL1::ViewVolumeOf(m.projection, m.modelView);
  // Each plane as a point on it, 100 or 32000 ahead of the eye along the
  // view's axis or beside it, in the eye's frame, and its inward normal.
  const double halfWidth = std::atan(553.0 / 417.0 * std::tan(HalfHeight));
  const struct {
    const char* plane;
    double on[3], inward[3];
  } planes[] = {
      {"far", {0, 0, -32000}, {0, 0, 1}},
      {"right", {100 * std::tan(halfWidth), 0, -100}, {-std::cos(halfWidth), 0, -std::sin(halfWidth)}},
      {"bottom", {0, -100 * std::tan(HalfHeight), -100}, {0, std::cos(HalfHeight), -std::sin(HalfHeight)}},
  };
  const struct {
    double reach;
    bool drawn;
  } boxes[] = {{-1.5, false}, {-0.5, true}, {0.5, true}};
  for (const auto& p : planes)
    for (const auto& b : boxes) {
      constexpr float Side = 4;
      OGL1::ChunkBox box{};
      for (int k = 0; k < 3; ++k) {
        const auto corner = static_cast<float>(p.on[k] + b.reach * p.inward[k] + (k == 1 ? 172 : 0));
        const bool inwardUp = p.inward[k] >= 0;  // the box reaches down from the corner, or up
        box.min[k] = inwardUp ? corner - Side : corner;
        box.max[k] = inwardUp ? corner : corner + Side;
      }
      EXPECT_EQ(OGL1::CanMeetView(view, box), b.drawn) << p.plane << " plane, " << b.reach << " inside";
    }
}

// --- the batches' fences ---

// The fences of the culled layer as it sets, waits on and removes them,
// through the layer's real fence calls; a wait may be given another result.
struct FenceWatch {
  static inline FenceWatch* current = nullptr;
  static inline const OGL1::BatchFenceCalls& real = OGL1::GLBatchFences;
  const OGL1::BatchFenceCalls calls = {Fence, Wait, Remove};
  OGL1::CullOptions& options;  // the layer's, whose fence calls these are meanwhile

  std::deque<void*> out;  // set and not yet removed, oldest first
  std::set<void*> waitedOn;
  std::size_t fences = 0, mostOutAtAHandOn = 0, waits = 0, waitsOnTheOldest = 0;
  std::set<std::uint64_t> limits;
  unsigned result = 0;  // 0: the real wait's

  explicit FenceWatch(OGL1::CullOptions& o) : options(o) {
    current = this;
    options.fences = &calls;
  }
  ~FenceWatch() {
    options.fences = &real;
    current = nullptr;
  }
  FenceWatch(const FenceWatch&) = delete;
  FenceWatch& operator=(const FenceWatch&) = delete;

  // A hand-on's fence: what is out now is what the hand-on before left.
  static void* Fence() {
    FenceWatch& w = *current;
    w.mostOutAtAHandOn = std::max(w.mostOutAtAHandOn, w.out.size());
    ++w.fences;
    w.out.push_back(real.fence());
    return w.out.back();
  }
  static unsigned Wait(void* fence, std::uint64_t limitNs) {
    FenceWatch& w = *current;
    ++w.waits;
    w.waitsOnTheOldest += !w.out.empty() && fence == w.out.front();
    w.waitedOn.insert(fence);
    w.limits.insert(limitNs);
    const unsigned got = real.wait(fence, limitNs);
    return w.result != 0 ? w.result : got;
  }
  // At the end of the layer, what the last hand-on left is removed unwaited.
  static void Remove(void* fence) {
    FenceWatch& w = *current;
    if (!w.waitedOn.count(fence)) w.mostOutAtAHandOn = std::max(w.mostOutAtAHandOn, w.out.size());
    w.out.erase(std::remove(w.out.begin(), w.out.end(), fence), w.out.end());
    real.remove(fence);
  }
};

// Each wait is on the oldest fence still out, for at most a second, and after
// each hand-on at most one batch is out; every fence is removed by the end of
// the layer.
TEST_F(CullTest, EachWaitIsOnTheOldestBatchWithItsLimit) {
  test::ApplyCamera(view, test::TerrainCameras().front());
  FenceWatch watch(view.cull);
  Frame(true);
  EXPECT_GE(watch.waits, 3u) << "too few batches to judge";
  EXPECT_EQ(watch.waitsOnTheOldest, watch.waits);
  EXPECT_EQ(watch.limits, (std::set<std::uint64_t>{1'000'000'000}));
  EXPECT_EQ(watch.mostOutAtAHandOn, 1u);
  EXPECT_EQ(watch.waits, watch.fences - 1) << "every batch but the last waited on";
  EXPECT_TRUE(watch.out.empty()) << watch.out.size() << " fences left";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A wait that gives up before its batch is drawn (timed out, or failed) is
// counted, and the layer goes on to the same picture; one that saw its batch
// drawn is not counted.
TEST_F(CullTest, AWaitThatGivesUpIsCountedAndTheLayerGoesOn) {
  test::ApplyCamera(view, test::TerrainCameras().front());
  const std::vector<std::uint8_t> picture = Frame(true);
  const struct {
    unsigned result;
    const char* what;
    bool counted;
  } cases[] = {
      {GL_TIMEOUT_EXPIRED, "timed out", true},
      {GL_WAIT_FAILED, "failed", true},
      {GL_CONDITION_SATISFIED, "drawn meanwhile", false},
      {GL_ALREADY_SIGNALED, "drawn already", false},
  };
  for (const auto& c : cases) {
    FenceWatch watch(view.cull);
    watch.result = c.result;
    EXPECT_EQ(BytesThatDiffer(Frame(true), picture), 0u) << c.what;
    ASSERT_GT(watch.waits, 0u) << c.what;
    EXPECT_EQ(view.stats.batchWaitsTimedOut, c.counted ? watch.waits : 0u) << c.what;
    EXPECT_TRUE(watch.out.empty()) << c.what << ": " << watch.out.size() << " fences left";
  }
}

// --- the chunk lists' numbers ---

// The chunk lists and the band lists are numbered apart from the lists the
// frame calls (which glGenLists hands out too), from each other, and from
// lists already in use; list 1 calls them all.
TEST_F(CullTest, ChunkListsAreNumberedClearOfEveryOtherList) {
  const std::set<unsigned> layers = {1, 2, 3, 11, 13, 15, 21, 22};
  std::set<unsigned> lists;
  std::size_t chunks = 0;
  const std::vector<OGL1::TerrainBand>& bands = sceneLists().bands;
  for (const OGL1::TerrainBand& band : bands) {
    lists.insert(band.list);
    for (const OGL1::TerrainChunk& chunk : band.chunks) lists.insert(chunk.list), ++chunks;
  }
  const int perSide = Terrain::DefaultChunksPerSide;
  EXPECT_EQ(bands.size(), static_cast<std::size_t>(perSide));
  EXPECT_EQ(chunks, static_cast<std::size_t>(perSide * perSide));
  EXPECT_EQ(lists.size(), chunks + bands.size()) << "a list number used twice";
  for (unsigned list : lists) {
    EXPECT_FALSE(layers.count(list)) << list;
    EXPECT_TRUE(glIsList(list)) << list;
  }

  const GLuint taken = OGL1::FreeListRun(1);
  glNewList(taken + 5, GL_COMPILE);
  glEndList();
  EXPECT_EQ(OGL1::FreeListRun(10), taken + OGL1::ChunkListStep) << "a run over a list in use";
  glDeleteLists(taken + 5, 1);
}

}  // namespace
