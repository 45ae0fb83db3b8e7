// BenchScene.h - the default data folder and a view to draw it in.
#pragma once

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <filesystem>
#include <vector>

#include "GLTestPanel.h"
#include "base/ObjectTable.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/BitmapReader.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace bench {

namespace fs = std::filesystem;

// Works from the folder that holds terrain/, as the viewer does.
class DataFolder {
 public:
  DataFolder() : old_(fs::current_path()) {
    const fs::path data = QUARVEL_DEFAULT_DATA;
    ok_ = fs::exists(data / "heightmap.raw") && fs::exists(data / "ba.jpg") && fs::exists(data / "sky.bmp");
    if (ok_) fs::current_path(data.parent_path());
  }
  ~DataFolder() { fs::current_path(old_); }
  bool ok() const { return ok_; }
  std::string folder() const { return fs::current_path().string(); }

 private:
  fs::path old_;
  bool ok_ = false;
};

// A view working from the default data's folder; a benchmark without the
// data is skipped with the reason.
class SceneView {
 public:
  explicit SceneView(benchmark::State& state) {
    if (!data_.ok()) {
      state.SkipWithError("no default data; build the project first");
      return;
    }
    panel.folder = data_.folder();
  }
  bool ok() const { return data_.ok(); }

 private:
  DataFolder data_;  // entered before the panel exists, left after it is gone

 public:
  test::GLTestPanel panel;
};

// Opens display list 1 for compiling and issues its head, for a list 1 that
// holds its strips itself: the chunk table is emptied, so the terrain layer
// calls list 1 whole. GL.
inline void BeginTerrainList() {
  OGL1::TerrainBands.clear();
  glNewList(Terrain::TerrainList, GL_COMPILE);
  Terrain::SendTerrainHead();
}

// The start-up baseline: the same files read, the same textures uploaded, the
// same vertices compiled into list 1, but the stream computed beforehand: no
// normals, no yields, no loading bar.
inline void BaselineStartUp(const std::vector<Terrain::MeshVertex>& stream) {
  OGL1::LoadPictureTexture(OGL1::GroundTextureSlot, "terrain/ba.jpg", 1);
  Terrain::LoadBitmapTexture(OGL1::SkyTextureSlot, "terrain/sky.bmp", 1);
  Terrain::StoreHeightMap(Terrain::ReadHeightMapFile("terrain/heightmap.raw"));
  BeginTerrainList();
  for (int i = 0; i < Terrain::StripCount; ++i) {
    Terrain::SendStrip(stream.data() + static_cast<std::size_t>(i) * Terrain::StripVertices, Terrain::StripVertices);
  }
  glEndList();
  Terrain::BuildSkyDome();
}

// The frame baseline: the terrain list alone under the frame's camera, and the swap.
inline void BareTerrainFrame(test::GLTestPanel& panel) {
  const Motor::ObjState& v = Motor::Obj[0];
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glRotatef(v.angleX, 1, 0, 0);
  glRotatef(v.angleY, 0, 1, 0);
  glTranslatef(v.x, v.y, v.z);
  glCallList(Terrain::TerrainList);
  panel.SwapBuffers(0);
}

}  // namespace bench
