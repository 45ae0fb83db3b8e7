// TerrainChunks.cpp - the chunk table and the culled terrain layer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>

#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"

namespace OGL1 {

namespace {

// How far outside a plane, in world units, a box must lie to be skipped:
// GL's clipping rounds differently from this test, and a chunk in doubt is
// drawn.
constexpr double CullMargin = 1.0;

// The software renderer holds every triangle of a frame until the frame is
// flushed; handing them on every few chunks keeps fewer of them at once
// (about 10 MB less at the start view), at no cost in time.
constexpr int ChunksPerFlush = 8;

// A flushed batch still holds its set-up triangles until it is drawn, and
// the renderer may fall several batches behind (about 36 MB at the start
// view). Waiting, after each batch, for the one before it keeps a single
// batch in flight while the next is set up, which costs no time as long as
// drawing keeps up with setting up.
constexpr std::size_t BatchesInFlight = 1;
constexpr GLuint64 BatchWaitLimitNs = 1'000'000'000;  // then go on regardless

using Plane = ViewVolume::value_type;

// Whether the box lies wholly on the outer side of a plane, past the margin:
// its corner farthest along the plane's normal is outside.
bool OutsideOf(const Plane& plane, const ChunkBox& box) {
  double distance = plane[3];
  for (int k = 0; k < 3; ++k) distance += plane[k] * (plane[k] >= 0 ? box.max[k] : box.min[k]);
  return distance < -CullMargin;
}

void* FenceNow() { return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); }
unsigned WaitOn(void* fence, std::uint64_t limitNs) { return glClientWaitSync(static_cast<GLsync>(fence), 0, limitNs); }
void Remove(void* fence) { glDeleteSync(static_cast<GLsync>(fence)); }

// The batches of one terrain layer handed on and not yet known to be drawn.
class Batches {
 public:
  Batches(bool fenced, const BatchFenceCalls& calls, std::uint64_t& timedOut)
      : fenced_(fenced), calls_(calls), timedOut_(timedOut) {}
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;
  // Whatever is still in flight is drawn before the frame is shown anyway.
  ~Batches() {
    for (void* fence : inFlight_) calls_.remove(fence);
  }

  // Hands the commands so far on; then, while more than BatchesInFlight are
  // out, waits on the oldest until it is drawn or the limit has passed.
  void HandOn() {
    if (fenced_) inFlight_.push_back(calls_.fence());
    glFlush();
    while (inFlight_.size() > BatchesInFlight) {
      const unsigned result = calls_.wait(inFlight_.front(), BatchWaitLimitNs);
      if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED) ++timedOut_;
      calls_.remove(inFlight_.front());
      inFlight_.pop_front();
    }
  }

 private:
  bool fenced_;
  const BatchFenceCalls& calls_;
  std::uint64_t& timedOut_;
  std::deque<void*> inFlight_;
};

}  // namespace

const BatchFenceCalls GLBatchFences = {FenceNow, WaitOn, Remove};

bool ContextHasFences() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
      (major > 3 || (major == 3 && minor >= 2)))
    return true;
  const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  for (const char* at = names; at != nullptr && (at = std::strstr(at, "GL_ARB_sync")) != nullptr; at += 11)
    if ((at == names || at[-1] == ' ') && (at[11] == ' ' || at[11] == '\0')) return true;
  return false;
}

unsigned FreeListRun(unsigned count) {
  for (unsigned base = ChunkListStep;; base += ChunkListStep) {
    bool free = true;
    for (unsigned k = 0; k < count && free; ++k) free = glIsList(base + k) == GL_FALSE;
    if (free) return base;
  }
}

ViewVolume ViewVolumeOf(const double projection[16], const double modelView[16]) {
  // The planes come from the rows of projection x model-view (column-major).
  double clip[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelView[col * 4 + k];
      clip[col * 4 + row] = sum;
    }
  auto row = [&](int r) { return Plane{clip[r], clip[4 + r], clip[8 + r], clip[12 + r]}; };
  const Plane w = row(3);
  ViewVolume planes;
  for (int axis = 0; axis < 3; ++axis) {
    const Plane a = row(axis);
    for (int k = 0; k < 4; ++k) {
      planes[2 * axis][k] = w[k] + a[k];      // left, bottom, near
      planes[2 * axis + 1][k] = w[k] - a[k];  // right, top, far
    }
  }
  for (Plane& plane : planes) {
    const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 0)
      for (double& v : plane) v /= length;
  }
  return planes;
}

bool CanMeetView(const ViewVolume& view, const ChunkBox& box) {
  for (const Plane& plane : view)
    if (OutsideOf(plane, box)) return false;
  return true;
}

std::vector<bool> ChunksInView(const SceneLists& scene) {
  GLdouble projection[16], modelView[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  const ViewVolume view = ViewVolumeOf(projection, modelView);
  std::vector<bool> inView;
  for (const TerrainBand& band : scene.bands)
    for (const TerrainChunk& chunk : band.chunks) inView.push_back(CanMeetView(view, chunk.box));
  return inView;
}

FrameStats DrawTerrainLayer(const SceneLists& scene, const CullOptions& options) {
  FrameStats stats;
  // The terrain list whole calls every chunk list, or none when it holds its strips itself.
  auto whole = [&](std::size_t chunks) {
    stats.chunkListsCalled = chunks;
    if (scene.terrainList != 0) glCallList(scene.terrainList);  // none before a scene is built
    return stats;
  };
  if (scene.bands.empty()) return whole(0);
  if (!options.cull) {
    std::size_t chunks = 0;
    for (const TerrainBand& band : scene.bands) chunks += band.chunks.size();
    return whole(chunks);
  }
  const std::vector<bool> inView = ChunksInView(scene);
  if (std::find(inView.begin(), inView.end(), false) == inView.end()) {
    return whole(inView.size());  // nothing to skip: one call, as cheap as the whole list
  }
  Batches batches(options.fence && options.contextHasFences, *options.fences, stats.batchWaitsTimedOut);
  std::size_t k = 0;
  for (const TerrainBand& band : scene.bands) {
    glCallList(band.list);  // its state holds for the chunks after it, drawn or not
    for (const TerrainChunk& chunk : band.chunks)
      if (inView[k++]) {
        glCallList(chunk.list);
        if (++stats.chunkListsCalled % ChunksPerFlush == 0) batches.HandOn();
      }
  }
  return stats;
}

void ReleaseSceneLists(SceneLists& scene) {
  for (const std::int32_t name : scene.TexSlot) {
    if (name == 0) continue;
    const GLuint texture = static_cast<GLuint>(name);
    glDeleteTextures(1, &texture);
  }
  if (scene.terrainList != 0) glDeleteLists(scene.terrainList, 1);
  if (scene.skyList != 0) glDeleteLists(scene.skyList, 1);
  const unsigned end = scene.runFirst + scene.runCount;
  const bool handedOn = scene.handedOn >= scene.runFirst && scene.handedOn < end;
  const unsigned cut = handedOn ? scene.handedOn : end;
  if (cut > scene.runFirst) glDeleteLists(scene.runFirst, static_cast<GLsizei>(cut - scene.runFirst));
  if (handedOn && end > cut + 1) glDeleteLists(cut + 1, static_cast<GLsizei>(end - cut - 1));
  scene = SceneLists{};
}

}  // namespace OGL1
