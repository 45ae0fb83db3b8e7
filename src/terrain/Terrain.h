// Terrain.h - the heightmap store, the terrain mesh, the bitmap reader and the sky dome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gl/OGL1.h"
#include "math3d/Math3D.h"

namespace Terrain {

constexpr int MapSize = 2048;                          // samples along each side
constexpr std::size_t MapBytes = std::size_t{MapSize} * MapSize;  // 4,194,304

// Heights of the landscape: element (column, row) at row * 2048 + column, each
// its file byte minus 98 (range -98..157). Zeros until the heightmap is loaded.
extern std::int16_t HeightMap[MapSize * MapSize];

inline std::int16_t& HeightAt(int column, int row) { return HeightMap[row * MapSize + column]; }

// A sample's height in world units: sample / 20 as a 32-bit float.
inline float HeightScale(std::int16_t sample) { return static_cast<float>(sample) / 20.0f; }

// Fills HeightMap from the raw file at `path` (relative to the working
// directory) in one read. Anything not a regular file (a folder, a FIFO, a
// device) is refused before it is opened; that, a file that cannot be opened
// or read, or one shorter than 4,194,304 bytes ends start-up with an error
// report naming the file; bytes past that size are never read. No GL.
void LoadHeightMap(const std::string& path);

// The two halves of LoadHeightMap: the file's first 4,194,304 bytes (or the
// error report), and their conversion into HeightMap.
std::vector<std::uint8_t> ReadHeightMapFile(const std::string& path);
void StoreHeightMap(const std::vector<std::uint8_t>& bytes);

// --- the terrain mesh, display list 1 ---
//
// 924 quad strips over every second grid point of the centre of the map:
// strip rows r = 100, 102, ..., 1946, and in each strip the columns
// c = 100, 102, ..., 1946, two vertices a column (A at row r, B at r + 2).

constexpr int FirstStrip = 100;
constexpr int LastStrip = 1946;
constexpr int StripCount = (LastStrip - FirstStrip) / 2 + 1;  // 924, also the columns a strip
constexpr int StripVertices = 2 * StripCount;                 // 1848
constexpr unsigned TerrainList = OGL1::TerrainList;  // the frame calls it as a layer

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
void StripVerticesOf(int row, const Math3D::Vec3 normalsA[StripCount],
                     const Math3D::Vec3 normalsB[StripCount], MeshVertex out[StripVertices]);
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
// Opens display list 1 for compiling and issues its head: the colour, filled
// polygons, face culling and the ground texture of TexSlot[1]. GL.
void BeginTerrainList();

// Loads the heightmap at `path`, then compiles display list 1 while the
// loading bar Shape2 grows, yielding to the window once a strip.
void BuildTerrain(const std::string& path);

// --- the sky ---

constexpr unsigned SkyList = OGL1::SkyList;

// A bitmap picture, in the layout GL is handed.
using Bitmap = OGL1::Picture;

// Reads the uncompressed 24-bit BMP file at `path` (the function the loader
// calls): its headers first, then exactly the pixel bytes they declare, once
// they are known to be in the file and the picture is at most `maxSide` pixels
// a side. Anything not a regular file is refused before it is opened. Returns
// false, `out` untouched, and says what is wrong in `error`. No GL.
bool ReadBitmapFile(const std::string& path, std::int32_t maxSide, Bitmap& out, std::string& error);

// Loads the BMP `name` (tested relative to the working directory, read from
// the program's folder) into OGL1::TexSlot[slot]. A missing file shows
// "Missing Texture: " with the name; a file that cannot be read is reported.
// Either way start-up goes on and the slot is left as it was.
void LoadBitmapTexture(std::int16_t slot, const std::string& name, std::int16_t mipmap);

// Compiles display list 3: the textured sphere of radius 1100 around the
// viewer, drawn with fog and face culling off.
void BuildSkyDome();

}  // namespace Terrain
