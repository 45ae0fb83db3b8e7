// Mesh.cpp - the terrain mesh: its vertex stream and display list 1.
#include <GL/gl.h>

#include <array>

#include "base/Panel.h"
#include "gl/OGL1.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"

namespace Terrain {

using Math3D::Vec3;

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

void BeginTerrainList() {
  glNewList(TerrainList, GL_COMPILE);
  glColor4f(1.0f, 1.0f, 1.0f, 0.6f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(OGL1::TexSlot[OGL1::GroundTextureSlot]));
}

void BuildTerrain(const std::string& path) {
  Form1::Panel& p = Form1::panel();
  {
    const std::vector<std::uint8_t> bytes = ReadHeightMapFile(path);  // ends start-up on failure
    p.SetShape2Width(0.0f);
    StoreHeightMap(bytes);
  }

  BeginTerrainList();
  ForEachStrip([&](int r, const MeshVertex* vertices, int count) {
    p.SetShape2Width(static_cast<float>(8175.0 / 1947.0 * r));
    // The window's events run between strips, never inside one; the toolkit
    // may make another context current meanwhile.
    p.Yield();
    OGL1::MakeViewCurrent();
    SendStrip(vertices, count);
  });
  glEndList();
  OGL1::ApplyHeldViewport();  // a resize during the build acts now
}

}  // namespace Terrain
