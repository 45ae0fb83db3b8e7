// BenchScene.h - the default data folder and a view to draw it in.
#pragma once

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GLTestView.h"
#include "base/HeightMap.h"
#include "base/ObjectTable.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "image/BitmapFile.h"
#include "image/PictureDecoder.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace bench {

namespace fs = std::filesystem;

// Whether the build made the default data folder, every file of it.
inline bool HaveData() {
  const fs::path data = QUARVEL_DEFAULT_DATA;
  return fs::exists(data / "heightmap.raw") && fs::exists(data / "ba.jpg") && fs::exists(data / "sky.bmp");
}
inline std::string DataFile(const char* name) { return (fs::path(QUARVEL_DEFAULT_DATA) / name).string(); }

// A build's progress that nobody watches.
class NoProgress : public Terrain::LoadProgress {
 public:
  void Bar(float) override {}
  void BetweenStrips() override {}
};

// The default data's heights, or none.
inline Terrain::HeightGrid DefaultHeights() {
  std::string problem;
  std::optional<Terrain::HeightGrid> heights = Terrain::ReadHeightMap(DataFile("heightmap.raw"), problem);
  return heights ? std::move(*heights) : Terrain::HeightGrid{};
}

// A view for the default data; a benchmark without the data is skipped with
// the reason.
class SceneView {
 public:
  SceneView() = default;  // outside a benchmark: the caller asks ok()
  explicit SceneView(benchmark::State& state) {
    if (!ok_) state.SkipWithError("no default data; build the project first");
  }
  bool ok() const { return ok_; }

  // Start-up on the default data, its terrain cut into `perSide` chunks a side.
  bool StartUp(int perSide = Terrain::DefaultChunksPerSide) {
    if (!ok_) return false;
    view.StartView();
    Motor::LoadProblem problem;
    std::optional<Motor::SceneSource> source = Motor::ReadScene(test::DefaultFolders(), view.caps.maxTexture, problem);
    if (!source) return false;
    Motor::SceneBuild build(std::move(*source), perSide);
    NoProgress progress;
    while (build.Step(progress)) {
    }
    scene = build.Take();
    return scene != nullptr;
  }

  test::GLTestView view;
  std::unique_ptr<Motor::Scene> scene;

 private:
  bool ok_ = HaveData();
};

// Compiles `lists`' terrain list as one list that holds its strips itself
// (no chunk table, so the terrain layer calls it whole) from `stream`. GL.
inline void CompileOneTerrainList(OGL1::SceneLists& lists, const std::vector<Terrain::MeshVertex>& stream) {
  lists.bands.clear();
  lists.terrainList = OGL1::TerrainList;
  glNewList(lists.terrainList, GL_COMPILE);
  Terrain::SendTerrainHead(lists.TexSlot[OGL1::GroundTextureSlot]);
  for (int i = 0; i < Terrain::StripCount; ++i) {
    Terrain::SendStrip(stream.data() + static_cast<std::size_t>(i) * Terrain::StripVertices, Terrain::StripVertices);
  }
  glEndList();
}

// The start-up baseline: the same files read, the same textures uploaded, the
// same vertices compiled into list 1, but the stream computed beforehand: no
// normals, no steps, no loading bar. GL.
inline void BaselineStartUp(OGL1::SceneLists& lists, const std::vector<Terrain::MeshVertex>& stream,
                            std::int32_t maxTexture) {
  std::string problem;
  Image::Picture ground, sky;
  Image::DecodePicture(DataFile("ba.jpg"), maxTexture, ground, problem);
  Image::ReadBitmapFile(DataFile("sky.bmp"), maxTexture, sky, problem);
  Terrain::HeightGrid heights;
  if (const auto bytes = Terrain::ReadHeightMapFile(DataFile("heightmap.raw"), problem))
    Terrain::StoreHeightMap(*bytes, heights);
  benchmark::DoNotOptimize(heights.samples.data());
  OGL1::UploadTexture(lists, OGL1::GroundTextureSlot, ground.width, ground.height, ground.rows.data(), 1, problem);
  OGL1::UploadTexture(lists, OGL1::SkyTextureSlot, sky.width, sky.height, sky.rows.data(), 1, problem);
  CompileOneTerrainList(lists, stream);
  lists.skyList = OGL1::SkyList;
  Terrain::BuildSkyDome(lists);
}

// The frame baseline: the terrain list alone under the frame's camera, and the swap.
inline void BareTerrainFrame(test::GLTestView& view, GLuint terrainList) {
  const Motor::ObjState& v = view.flight.Obj[0];
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glRotatef(v.angleX, 1, 0, 0);
  glRotatef(v.angleY, 0, 1, 0);
  glTranslatef(v.x, v.y, v.z);
  glCallList(terrainList);
  view.window.Present();
}

}  // namespace bench
