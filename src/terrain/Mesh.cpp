// Mesh.cpp - the terrain mesh: its vertex stream, its chunk lists and display list 1.
#include <GL/gl.h>

#include <algorithm>
#include <array>

#include "base/Panel.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"

namespace Terrain {

using Math3D::Vec3;

int ChunksPerSide = DefaultChunksPerSide;

Vec3 GridPoint(int column, int row) {
  return {static_cast<float>(column - 1023), HeightScale(HeightAt(column, row)), static_cast<float>(row - 1023)};
}

void NormalRow(int row, Vec3 out[StripCount]) {
  for (int k = 0; k < StripCount; ++k) {
    const int c = FirstStrip + 2 * k;
    out[k] = Math3D::SurfaceNormal(GridPoint(c, row), GridPoint(c, row + 2), GridPoint(c + 2, row + 2));
  }
}

void StripVerticesOf(int row, const Vec3 normalsA[StripCount], const Vec3 normalsB[StripCount],
                     MeshVertex out[StripVertices]) {
  // The whole picture spans the whole grid: s = c / 2048, t = 1 - r / 2048.
  const float tA = static_cast<float>(1.0 - row / 2048.0);
  const float tB = static_cast<float>(1.0 - (row + 2) / 2048.0);
  for (int k = 0; k < StripCount; ++k) {
    const int c = FirstStrip + 2 * k;
    const float s = static_cast<float>(c / 2048.0);
    out[2 * k] = {normalsA[k], s, tA, GridPoint(c, row)};
    out[2 * k + 1] = {normalsB[k], s, tB, GridPoint(c, row + 2)};
  }
}

void ForEachStrip(const StripSink& sink) {
  std::array<Vec3, StripCount> a, b;
  std::array<MeshVertex, StripVertices> strip;
  NormalRow(FirstStrip, a.data());
  for (int r = FirstStrip; r <= LastStrip; r += 2) {
    NormalRow(r + 2, b.data());
    StripVerticesOf(r, a.data(), b.data(), strip.data());
    sink(r, strip.data(), StripVertices);
    a = b;  // vertex B of this strip is vertex A of the next, normal included
  }
}

std::vector<MeshVertex> VertexStream() {
  std::vector<MeshVertex> stream;
  stream.reserve(static_cast<std::size_t>(StripCount) * StripVertices);
  ForEachStrip(
      [&](int, const MeshVertex* vertices, int count) { stream.insert(stream.end(), vertices, vertices + count); });
  return stream;
}

void SendStrip(const MeshVertex* vertices, int count) {
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i < count; ++i) {
    const MeshVertex& v = vertices[i];
    glNormal3f(v.normal.x, v.normal.y, v.normal.z);
    glTexCoord2f(v.s, v.t);
    glVertex3d(v.position.x, v.position.y, v.position.z);
  }
  glEnd();
}

void SendTerrainHead() {
  glColor4f(1.0f, 1.0f, 1.0f, 0.6f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(OGL1::TexSlot[OGL1::GroundTextureSlot]));
}

namespace {

// How the build cuts the mesh: `perSide` bands of strips north to south,
// each cut into `perSide` chunks west to east.
struct BandPlan {
  int perSide;
  int stripsPerBand;      // the last band may have fewer
  int quadsPerChunk;      // of each strip; the last chunk may have fewer
  unsigned listsPerBand;  // the band's own list, then one a chunk
  unsigned firstList;     // of the first band; the others follow
};

// The plan for `chunksPerSide`, its lists numbered from a free run. GL.
BandPlan PlanBands(int chunksPerSide) {
  BandPlan plan{};
  plan.perSide = std::max(1, chunksPerSide);
  plan.stripsPerBand = (StripCount + plan.perSide - 1) / plan.perSide;
  plan.quadsPerChunk = (StripCount - 1 + plan.perSide - 1) / plan.perSide;
  plan.listsPerBand = static_cast<unsigned>(plan.perSide) + 1;
  plan.firstList = OGL1::FreeListRun(static_cast<unsigned>(plan.perSide) * plan.listsPerBand);
  return plan;
}

// Reads the heightmap into HeightMap; the loading bar starts from nothing
// once the file is read. A file that cannot be read ends start-up. No GL.
void LoadHeights(Form1::Panel& p, const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadHeightMapFile(path);
  p.SetShape2Width(0.0f);
  StoreHeightMap(bytes);
}

// Shows strip `row` on the loading bar and lets the window's events run,
// between strips, never inside one; the toolkit may make another context
// current meanwhile, so the view's is made current again.
void ShowProgress(Form1::Panel& p, int row) {
  p.SetShape2Width(static_cast<float>(8175.0 / 1947.0 * row));
  p.Yield();
  OGL1::MakeViewCurrent();
}

// Compiles the chunks of one band from its strips (`strips` of them, one
// after another in `vertices`), each a piece of every strip between two
// columns, and returns them with their boxes. GL.
std::vector<OGL1::TerrainChunk> CompileChunks(const std::vector<MeshVertex>& vertices, int strips, unsigned firstList,
                                              int quadsPerChunk) {
  std::vector<OGL1::TerrainChunk> chunks;
  constexpr int Quads = StripCount - 1;
  for (int q0 = 0; q0 < Quads; q0 += quadsPerChunk) {
    const int q1 = std::min(q0 + quadsPerChunk, Quads);  // the pieces share columns q0 and q1
    const int count = 2 * (q1 - q0 + 1);
    OGL1::TerrainChunk chunk{firstList + static_cast<unsigned>(chunks.size()), {}};
    const Vec3& first = vertices[static_cast<std::size_t>(2 * q0)].position;
    chunk.box = {{first.x, first.y, first.z}, {first.x, first.y, first.z}};
    glNewList(chunk.list, GL_COMPILE);
    for (int s = 0; s < strips; ++s) {
      const MeshVertex* piece = vertices.data() + static_cast<std::size_t>(s) * StripVertices + 2 * q0;
      for (int i = 0; i < count; ++i) {
        const float at[3] = {piece[i].position.x, piece[i].position.y, piece[i].position.z};
        for (int k = 0; k < 3; ++k) {
          chunk.box.min[k] = std::min(chunk.box.min[k], at[k]);
          chunk.box.max[k] = std::max(chunk.box.max[k], at[k]);
        }
      }
      SendStrip(piece, count);
    }
    glEndList();
    chunks.push_back(chunk);
  }
  return chunks;
}

// Appends the next band to the table and opens its list: what is compiled
// until CloseBand, the window's commands included, lands ahead of its chunks. GL.
void OpenBand(const BandPlan& plan, std::vector<OGL1::TerrainBand>& bands) {
  bands.push_back({plan.firstList + static_cast<unsigned>(bands.size()) * plan.listsPerBand, {}});
  glNewList(bands.back().list, GL_COMPILE);
}

// Opens the first band, OGL1::TerrainHeadBand, with the terrain's head: the
// one list of the table that holds it. GL.
void OpenHeadBand(const BandPlan& plan, std::vector<OGL1::TerrainBand>& bands) {
  OpenBand(plan, bands);
  SendTerrainHead();
}

// Closes the band's list and compiles its chunks from its strips, which
// `strips` holds one after another; `strips` is emptied. GL.
void CloseBand(const BandPlan& plan, std::vector<MeshVertex>& strips, OGL1::TerrainBand& band) {
  glEndList();
  const int count = static_cast<int>(strips.size() / StripVertices);
  band.chunks = CompileChunks(strips, count, band.list + 1, plan.quadsPerChunk);
  strips.clear();
}

// List 1: every band's list and then its chunks, in the table's order. GL.
void CompileTerrainList(const std::vector<OGL1::TerrainBand>& bands) {
  glNewList(TerrainList, GL_COMPILE);
  for (const OGL1::TerrainBand& b : bands) {
    glCallList(b.list);
    for (const OGL1::TerrainChunk& chunk : b.chunks) glCallList(chunk.list);
  }
  glEndList();
}

}  // namespace

void BuildTerrain(const std::string& path) {
  Form1::Panel& p = Form1::panel();
  LoadHeights(p, path);
  const BandPlan plan = PlanBands(ChunksPerSide);
  std::vector<OGL1::TerrainBand>& bands = OGL1::TerrainBands;
  bands.clear();

  // A band's strips wait here until the band is complete, while its list is open.
  std::vector<MeshVertex> strips;
  const std::size_t bandVertices = static_cast<std::size_t>(plan.stripsPerBand) * StripVertices;
  strips.reserve(bandVertices);
  OpenHeadBand(plan, bands);
  ForEachStrip([&](int r, const MeshVertex* vertices, int count) {
    ShowProgress(p, r);
    strips.insert(strips.end(), vertices, vertices + count);
    if (strips.size() < bandVertices && r != LastStrip) return;
    CloseBand(plan, strips, bands.back());
    if (r != LastStrip) OpenBand(plan, bands);
  });
  CompileTerrainList(bands);
  OGL1::ApplyHeldViewport();  // a resize during the build acts now
}

}  // namespace Terrain
