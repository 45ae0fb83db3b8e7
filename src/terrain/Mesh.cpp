// Mesh.cpp - the terrain mesh: its vertex stream, its chunk lists and display list 1.
#include <GL/gl.h>

#include <algorithm>
#include <array>

#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/Mesh.h"

namespace Terrain {

using Math3D::Vec3;

Vec3 GridPoint(const HeightGrid& heights, int column, int row) {
  return {static_cast<float>(column - 1023), HeightScale(heights.at(column, row)), static_cast<float>(row - 1023)};
}

void NormalRow(const HeightGrid& heights, int row, Vec3 out[StripCount]) {
  for (int k = 0; k < StripCount; ++k) {
    const int c = FirstStrip + 2 * k;
    out[k] = Math3D::SurfaceNormal(GridPoint(heights, c, row), GridPoint(heights, c, row + 2),
                                   GridPoint(heights, c + 2, row + 2));
  }
}

void StripVerticesOf(const HeightGrid& heights, int row, const Vec3 normalsA[StripCount],
                     const Vec3 normalsB[StripCount], MeshVertex out[StripVertices]) {
  // The whole picture spans the whole grid: s = c / 2048, t = 1 - r / 2048.
  const float tA = static_cast<float>(1.0 - row / 2048.0);
  const float tB = static_cast<float>(1.0 - (row + 2) / 2048.0);
  for (int k = 0; k < StripCount; ++k) {
    const int c = FirstStrip + 2 * k;
    const float s = static_cast<float>(c / 2048.0);
    out[2 * k] = {normalsA[k], s, tA, GridPoint(heights, c, row)};
    out[2 * k + 1] = {normalsB[k], s, tB, GridPoint(heights, c, row + 2)};
  }
}

StripWalker::StripWalker(const HeightGrid& heights) : heights_(heights) { NormalRow(heights_, FirstStrip, a_.data()); }

int StripWalker::Next(MeshVertex out[StripVertices]) {
  const int r = row_;
  NormalRow(heights_, r + 2, b_.data());
  StripVerticesOf(heights_, r, a_.data(), b_.data(), out);
  a_ = b_;  // vertex B of this strip is vertex A of the next, normal included
  row_ += 2;
  return r;
}

void ForEachStrip(const HeightGrid& heights, const StripSink& sink) {
  StripWalker walker(heights);
  std::array<MeshVertex, StripVertices> strip;
  while (!walker.done()) {
    const int r = walker.Next(strip.data());
    sink(r, strip.data(), StripVertices);
  }
}

std::vector<MeshVertex> VertexStream(const HeightGrid& heights) {
  std::vector<MeshVertex> stream;
  stream.reserve(static_cast<std::size_t>(StripCount) * StripVertices);
  ForEachStrip(heights, [&](int, const MeshVertex* vertices, int count) {
    stream.insert(stream.end(), vertices, vertices + count);
  });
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

void SendTerrainHead(std::int32_t ground) {
  glColor4f(1.0f, 1.0f, 1.0f, 0.6f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(ground));
}

namespace {

// Shows strip `row` on the loading bar and lets the window's events run,
// between strips, never inside one.
void ShowProgress(LoadProgress& progress, int row) {
  progress.Bar(static_cast<float>(8175.0 / 1947.0 * row));
  progress.BetweenStrips();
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

// Compiles the band's lists from its strips, which `strips` holds one after
// another, and returns them with their boxes. GL.
std::vector<OGL1::TerrainChunk> CloseBand(const std::vector<MeshVertex>& strips, unsigned bandList, int quadsPerChunk) {
  glEndList();
  const int count = static_cast<int>(strips.size() / StripVertices);
  return CompileChunks(strips, count, bandList + 1, quadsPerChunk);
}

// The terrain list: every band's list and then its chunks, in the table's order. GL.
void CompileTerrainList(unsigned list, const std::vector<OGL1::TerrainBand>& bands) {
  glNewList(list, GL_COMPILE);
  for (const OGL1::TerrainBand& b : bands) {
    glCallList(b.list);
    for (const OGL1::TerrainChunk& chunk : b.chunks) glCallList(chunk.list);
  }
  glEndList();
}

}  // namespace

TerrainBuilder::TerrainBuilder(const HeightGrid& heights, OGL1::SceneLists& scene, int chunksPerSide)
    : scene_(scene), strips_(heights) {
  plan_.perSide = std::max(1, chunksPerSide);
  plan_.stripsPerBand = (StripCount + plan_.perSide - 1) / plan_.perSide;
  plan_.quadsPerChunk = (StripCount - 1 + plan_.perSide - 1) / plan_.perSide;
  plan_.listsPerBand = static_cast<unsigned>(plan_.perSide) + 1;
  const unsigned bandLists = static_cast<unsigned>(plan_.perSide) * plan_.listsPerBand;
  // The first scene of a context draws from lists 1 and 3; a later one,
  // compiled while another still flies, from the head of its own run.
  const bool first = glIsList(OGL1::TerrainList) == GL_FALSE && glIsList(OGL1::SkyList) == GL_FALSE;
  const unsigned own = first ? 0 : 2;
  scene_.runCount = own + bandLists;
  scene_.runFirst = OGL1::FreeListRun(scene_.runCount);
  scene_.terrainList = first ? unsigned{OGL1::TerrainList} : scene_.runFirst;
  scene_.skyList = first ? unsigned{OGL1::SkyList} : scene_.runFirst + 1;
  plan_.firstList = scene_.runFirst + own;
  scene_.bands.clear();
}

bool TerrainBuilder::Step(LoadProgress& progress) {
  if (listed_) return false;
  if (strips_.done()) {
    CompileTerrainList(scene_.terrainList, scene_.bands);
    listed_ = true;
    return false;
  }
  std::vector<OGL1::TerrainBand>& bands = scene_.bands;
  const bool head = bands.empty();
  if (head) progress.Bar(0.0f);  // the loading bar starts from nothing
  // What is compiled until the band closes, the window's commands between
  // strips included, lands ahead of its chunks.
  bands.push_back({plan_.firstList + static_cast<unsigned>(bands.size()) * plan_.listsPerBand, {}});
  glNewList(bands.back().list, GL_COMPILE);
  if (head) SendTerrainHead(scene_.TexSlot[OGL1::GroundTextureSlot]);

  // The band's strips wait here until the band is complete, while its list is open.
  std::vector<MeshVertex> strips(static_cast<std::size_t>(plan_.stripsPerBand) * StripVertices);
  std::size_t filled = 0;
  for (int k = 0; k < plan_.stripsPerBand && !strips_.done(); ++k) {
    const int r = strips_.Next(strips.data() + filled);
    filled += StripVertices;
    ShowProgress(progress, r);
  }
  strips.resize(filled);
  bands.back().chunks = CloseBand(strips, bands.back().list, plan_.quadsPerChunk);
  return true;
}

void BuildTerrain(const HeightGrid& heights, OGL1::SceneLists& scene, LoadProgress& progress, int chunksPerSide) {
  TerrainBuilder builder(heights, scene, chunksPerSide);
  while (builder.Step(progress)) {
  }
}

}  // namespace Terrain
