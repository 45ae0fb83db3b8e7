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

// The terrain as list 1 draws it, bands north to south; empty when list 1
// holds its strips itself.
extern std::vector<TerrainBand> TerrainBands;

// Whether the terrain layer skips the chunks wholly outside the view (true),
// or calls list 1 whole (false).
extern bool CullTerrain;

// Whether the culled layer keeps at most one flushed batch of chunks in
// flight, waiting on a fence for the one before (true; where the context has
// fences), or only flushes (false). The picture is the same either way.
extern bool FenceTerrainBatches;

// Whether the view's context has fence objects, as CreateGLContext found
// when it made the context (ContextHasFences); false while there is none.
// Without them the layer's batches are flushed only.
extern bool ViewHasFences;

// The chunk lists that the latest terrain layer called, itself or through
// list 1 (every chunk then); 0 when list 1 holds its strips itself.
extern std::size_t ChunkListsCalled;

// The waits on a batch's fence, over the run, that gave up before the batch
// was drawn (timed out, or failed); the layer goes on regardless.
extern std::uint64_t BatchWaitsTimedOut;

// The fence calls of the culled layer (the handles are GLsync): a fence after
// the commands so far, a wait on one with a limit (glClientWaitSync's result),
// and its removal. A test puts its own in to watch the waits or to make one
// time out.
struct BatchFenceCalls {
  void* (*fence)();
  unsigned (*wait)(void* fence, std::uint64_t limitNs);
  void (*remove)(void* fence);
};
extern BatchFenceCalls BatchFences;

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

// Which chunks can meet the view of the current projection and model-view
// matrices (read from GL), one flag a chunk in the table's order
// (CanMeetView). GL (reads only).
std::vector<bool> ChunksInView();

// The terrain layer: with CullTerrain, the band lists and the chunks in
// view, in the table's order, flushed every few chunks (see
// FenceTerrainBatches); list 1 whole when culling is off, when every chunk is
// in view or when the table does not describe the current list 1. GL.
void DrawTerrainLayer();

}  // namespace OGL1
