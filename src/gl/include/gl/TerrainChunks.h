// TerrainChunks.h - the terrain as chunk lists with bounding boxes, and the
// terrain layer, which draws only the chunks that can meet the view.
//
// The terrain build fills the table; list 1 calls every band's list and
// every chunk's list in the table's order, so the layer draws the same
// picture whether it calls list 1 whole or only the chunks in view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OGL1 {

// The corners of an axis-aligned box in world units.
struct ChunkBox {
  float min[3];
  float max[3];
};

struct TerrainChunk {
  unsigned list;  // the chunk's strips
  ChunkBox box;   // from the chunk's own vertices, heights included
};

// One band of strips across the map: its list holds the state the chunks
// after it draw with, then its chunks west to east.
struct TerrainBand {
  unsigned list;
  std::vector<TerrainChunk> chunks;
};

// The band whose list holds the terrain's head: its colour, filled polygons,
// face culling and ground texture. No other list of the table sets them, so
// every chunk draws with them only because the layer calls this band's list
// before any chunk, whether or not a chunk of its own is in view.
constexpr std::size_t TerrainHeadBand = 0;

// The fence calls of the culled layer (the handles are GLsync): a fence after
// the commands so far, a wait on one with a limit (glClientWaitSync's result),
// and its removal. A test puts its own in to watch the waits or to make one
// time out.
struct BatchFenceCalls {
  void* (*fence)();
  unsigned (*wait)(void* fence, std::uint64_t limitNs);
  void (*remove)(void* fence);
};
// The real ones.
extern const BatchFenceCalls GLBatchFences;

// How the terrain layer draws; the picture is the same either way.
struct CullOptions {
  // Skip the chunks wholly outside the view (true), or call the terrain list
  // whole (false).
  bool cull = true;
  // Keep at most one flushed batch of chunks in flight, waiting on a fence
  // for the one before (true, where the context has fences), or only flush.
  bool fence = true;
  // Whether the view's context has fence objects (ViewCaps::fences); without
  // them the batches are flushed only.
  bool contextHasFences = false;
  const BatchFenceCalls* fences = &GLBatchFences;
};

// What the terrain layer of one frame did.
struct FrameStats {
  // The chunk lists it called, itself or through the terrain list (every
  // chunk then); 0 when that list holds its strips itself.
  std::size_t chunkListsCalled = 0;
  // The waits on a batch's fence that gave up before the batch was drawn
  // (timed out, or failed); the layer went on regardless.
  std::uint64_t batchWaitsTimedOut = 0;
};

// The GL objects one scene owns in its context: its texture names by slot,
// its terrain and sky lists, and the terrain as its list draws it, bands
// north to south (empty when the terrain list holds its strips itself).
constexpr int TexSlotCount = 101;  // slots 0..100
struct SceneLists {
  std::array<std::int32_t, TexSlotCount> TexSlot{};  // 0 binds the default texture object
  unsigned terrainList = 0, skyList = 0;
  // The sky drawn about the eye and behind everything (it writes no depth),
  // so land at any distance shows over it; otherwise about the map's origin,
  // hiding what lies beyond it.
  bool skyAroundEye = false;
  // With the sky about the eye, only its upper half is drawn: below the
  // horizon, where no land is, lies ground of this grey (0..1), so the map
  // seen from above lies on ground rather than on the sky's haze.
  float groundBeyond = 0;
  std::vector<TerrainBand> bands;
  // Lists numbered from ChunkListStep that the scene holds, as [first, first + count).
  unsigned runFirst = 0, runCount = 0;
  // A list of that run handed on to another scene, which deletes it (0: none).
  unsigned handedOn = 0;
};

// The slots the scene uses: the ground picture (the terrain binds it), the
// sky, and the first of the animated layer's 14 frames.
constexpr std::int16_t GroundTextureSlot = 1;
constexpr std::int16_t SkyTextureSlot = 5;
constexpr std::int16_t AnimatedTextureSlot = 20;

// Deletes every texture and list the scene owns, with its context current,
// and leaves it empty: its run but the list handed on. GL.
void ReleaseSceneLists(SceneLists& scene);

// Chunk lists are numbered from a multiple of this, far above the layer
// lists the frame calls, which glGenLists would also hand out.
constexpr unsigned ChunkListStep = 1000;

// Whether the current context has fence objects (OpenGL 3.2, or
// GL_ARB_sync), from its version and extension strings. GL.
bool ContextHasFences();

// The first multiple of ChunkListStep from which `count` list numbers are
// all unused. GL.
unsigned FreeListRun(unsigned count);

// The six planes a x + b y + c z + d = 0 that bound a view in world
// coordinates, each normal of unit length and pointing into the view.
using ViewVolume = std::array<std::array<double, 4>, 6>;

// The view volume of projection x model-view, both column-major as GL keeps
// them. No GL.
ViewVolume ViewVolumeOf(const double projection[16], const double modelView[16]);

// Whether a box can meet the view: false only when it lies wholly outside one
// of the planes by more than a margin (a chunk in doubt is drawn). No GL.
bool CanMeetView(const ViewVolume& view, const ChunkBox& box);

// Which of the scene's chunks can meet the view of the current projection
// and model-view matrices (read from GL), one flag a chunk in the table's
// order (CanMeetView). GL (reads only).
std::vector<bool> ChunksInView(const SceneLists& scene);

// The terrain layer: when culling, the band lists and the chunks in view, in
// the table's order, flushed every few chunks (CullOptions::fence); the
// terrain list whole when culling is off, when every chunk is in view or
// when the scene has no chunk table. GL.
FrameStats DrawTerrainLayer(const SceneLists& scene, const CullOptions& options);

}  // namespace OGL1
