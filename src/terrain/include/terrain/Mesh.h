// Mesh.h - the terrain mesh: its strips, its vertex stream, its chunk lists
// and display list 1, which calls them all.
//
// 924 quad strips over every second grid point of the centre of the map:
// strip rows r = 100, 102, ..., 1946, and in each strip the columns
// c = 100, 102, ..., 1946, two vertices a column (A at row r, B at r + 2).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gl/OGL1.h"
#include "math3d/Math3D.h"

namespace Terrain {

constexpr int FirstStrip = 100;
constexpr int LastStrip = 1946;
constexpr int StripCount = (LastStrip - FirstStrip) / 2 + 1;  // 924, also the columns a strip
constexpr int StripVertices = 2 * StripCount;                 // 1848
constexpr unsigned TerrainList = OGL1::TerrainList;           // the frame calls it as a layer

struct MeshVertex {
  Math3D::Vec3 normal;
  float s, t;  // texture coordinates
  Math3D::Vec3 position;
};

// The world point of grid point (column, row): (c - 1023, height, r - 1023).
Math3D::Vec3 GridPoint(int column, int row);
// Normals of the mesh's columns at one grid row: N(c, row) for c = 100, 102, ...
// Each is SurfaceNormal(P(c, row), P(c, row + 2), P(c + 2, row + 2)). No GL.
void NormalRow(int row, Math3D::Vec3 out[StripCount]);
// The vertices of the strip at `row`, given the normal rows of `row` and
// `row + 2`. No GL.
void StripVerticesOf(int row, const Math3D::Vec3 normalsA[StripCount], const Math3D::Vec3 normalsB[StripCount],
                     MeshVertex out[StripVertices]);
// What receives the mesh one strip at a time: the strip's row and its vertices,
// valid only during the call.
using StripSink = std::function<void(int row, const MeshVertex* vertices, int count)>;
// The one walk over the mesh: the strips in increasing row, each strip's
// vertices computed and handed to `sink` before the next is begun. Every
// consumer of the mesh (the build, the vertex stream, the benchmarks) goes
// through it. No GL of its own.
void ForEachStrip(const StripSink& sink);
// The whole vertex stream of the mesh, strip after strip, as the list gets it. No GL.
std::vector<MeshVertex> VertexStream();
// Sends one strip to GL: glBegin(GL_QUAD_STRIP), each vertex's normal,
// texture coordinates and position, glEnd.
void SendStrip(const MeshVertex* vertices, int count);
// The terrain's head: the colour, filled polygons, face culling and the
// ground texture of its slot. The build compiles it into the list of band
// OGL1::TerrainHeadBand and no other. GL.
void SendTerrainHead();

// The chunks a side the build cuts the mesh into: bands of strips north to
// south, each band cut west to east at shared columns.
constexpr int DefaultChunksPerSide = 16;
extern int ChunksPerSide;

// Loads the heightmap at `path`, then compiles the terrain while the loading
// bar Shape2 grows, yielding to the window once a strip: each band of strips
// into a list of its own and chunk lists with their boxes
// (OGL1::TerrainBands), the head into the first band's list, and display list
// 1 calling them all. A command the window's events issue during a yield is
// compiled into the band's own list, ahead of its chunks.
void BuildTerrain(const std::string& path);

}  // namespace Terrain
