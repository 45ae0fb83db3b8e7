// Mesh.h - the terrain mesh: its strips, its vertex stream, its chunk lists
// and display list 1, which calls them all.
//
// 924 quad strips over every second grid point of the centre of the map:
// strip rows r = 100, 102, ..., 1946, and in each strip the columns
// c = 100, 102, ..., 1946, two vertices a column (A at row r, B at r + 2).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/HeightMap.h"
#include "gl/OGL1.h"
#include "math3d/Math3D.h"

namespace Terrain {

constexpr int FirstStrip = 100;
constexpr int LastStrip = 1946;
constexpr int StripCount = (LastStrip - FirstStrip) / 2 + 1;  // 924, also the columns a strip
constexpr int StripVertices = 2 * StripCount;                 // 1848

struct MeshVertex {
  Math3D::Vec3 normal;
  float s, t;  // texture coordinates
  Math3D::Vec3 position;
};

// The world point of grid point (column, row) of `heights`: (c - 1023, height, r - 1023).
Math3D::Vec3 GridPoint(const HeightGrid& heights, int column, int row);
// Normals of the mesh's columns at one grid row: N(c, row) for c = 100, 102, ...
// Each is SurfaceNormal(P(c, row), P(c, row + 2), P(c + 2, row + 2)). No GL.
void NormalRow(const HeightGrid& heights, int row, Math3D::Vec3 out[StripCount]);
// The vertices of the strip at `row`, given the normal rows of `row` and
// `row + 2`. No GL.
void StripVerticesOf(const HeightGrid& heights, int row, const Math3D::Vec3 normalsA[StripCount],
                     const Math3D::Vec3 normalsB[StripCount], MeshVertex out[StripVertices]);

// The strips of a mesh one after another, in increasing row: each strip's
// vertices computed when it is asked for. No GL.
class StripWalker {
 public:
  explicit StripWalker(const HeightGrid& heights);
  bool done() const { return row_ > LastStrip; }
  // The next strip's vertices into `out`; returns its row.
  int Next(MeshVertex out[StripVertices]);

 private:
  const HeightGrid& heights_;
  int row_ = FirstStrip;
  std::array<Math3D::Vec3, StripCount> a_{}, b_{};  // the normals of rows row_ and row_ + 2
};
// What receives the mesh one strip at a time: the strip's row and its vertices,
// valid only during the call.
using StripSink = std::function<void(int row, const MeshVertex* vertices, int count)>;
// The one walk over the mesh: the strips in increasing row, each strip's
// vertices computed and handed to `sink` before the next is begun. Every
// consumer of the mesh (the build, the vertex stream, the benchmarks) goes
// through it. No GL of its own.
void ForEachStrip(const HeightGrid& heights, const StripSink& sink);
// The whole vertex stream of the mesh, strip after strip, as the list gets it. No GL.
std::vector<MeshVertex> VertexStream(const HeightGrid& heights);
// Sends one strip to GL: glBegin(GL_QUAD_STRIP), each vertex's normal,
// texture coordinates and position, glEnd.
void SendStrip(const MeshVertex* vertices, int count);
// The terrain's head: the colour, filled polygons, face culling and the
// ground texture `ground`. The build compiles it into the list of band
// OGL1::TerrainHeadBand and no other. GL.
void SendTerrainHead(std::int32_t ground);

// The chunks a side the build cuts the mesh into: bands of strips north to
// south, each band cut west to east at shared columns.
constexpr int DefaultChunksPerSide = 16;

// What a build tells while it works: the loading bar's width in twips, and a
// moment between two strips at which the window's events may run (the
// view's context is current again when it returns).
class LoadProgress {
 public:
  virtual ~LoadProgress() = default;
  virtual void Bar(float twips) = 0;
  virtual void BetweenStrips() = 0;
};

// Compiles the terrain of `heights` into `scene`, a band at a time: each band
// of strips into a list of its own and chunk lists with their boxes
// (scene.bands), the head into the first band's list, and last the terrain
// list calling them all. The loading bar starts from nothing and grows a
// strip at a time; a command issued between strips is compiled into the
// band's own list, ahead of its chunks. The lists are numbered from a free
// run; the first scene of a context takes lists 1 and 3 for the terrain and
// the sky. The ground texture is in its slot already. GL.
class TerrainBuilder {
 public:
  TerrainBuilder(const HeightGrid& heights, OGL1::SceneLists& scene, int chunksPerSide = DefaultChunksPerSide);
  // One band, or the terrain list once every band is compiled; false once
  // that is done.
  bool Step(LoadProgress& progress);

 private:
  struct Plan {
    int perSide;
    int stripsPerBand;      // the last band may have fewer
    int quadsPerChunk;      // of each strip; the last chunk may have fewer
    unsigned listsPerBand;  // the band's own list, then one a chunk
    unsigned firstList;     // of the first band; the others follow
  };
  OGL1::SceneLists& scene_;
  Plan plan_{};
  StripWalker strips_;
  bool listed_ = false;  // the terrain list is compiled
};

// Compiles the whole terrain at once (every TerrainBuilder step). GL.
void BuildTerrain(const HeightGrid& heights, OGL1::SceneLists& scene, LoadProgress& progress,
                  int chunksPerSide = DefaultChunksPerSide);

}  // namespace Terrain
