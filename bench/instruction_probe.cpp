// Instruction counts for the two ratio targets, for valgrind's callgrind: wall
// times on a shared machine with a software renderer vary by 5 to 10 %, counts
// do not. tools/bench-instructions.sh runs it and prints the ratios.
//
//   startup: LoadScene() against the same files, uploads and a precomputed
//            vertex stream compiled with no other work (Baseline()).
//   frame:   three full frames (FullFrames()) against three bare calls of the
//            terrain list under the same camera with a buffer swap (BareFrames()).
//   cull:    three frames of the start view with the terrain culled
//            (CulledFrames()) against three with list 1 whole (WholeFrames()).
#include <QGuiApplication>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchScene.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"

namespace {

std::vector<Terrain::MeshVertex> stream;
test::GLTestPanel* view = nullptr;

extern "C" __attribute__((noinline)) void StartUp() {
  Motor::LoadScene();
  glFinish();
}

extern "C" __attribute__((noinline)) void Baseline() {
  bench::BaselineStartUp(stream);
  glFinish();
}

extern "C" __attribute__((noinline)) void FullFrames() {
  for (int i = 0; i < 3; ++i) {
    OGL1::RenderFrame();
    glFinish();
  }
}

extern "C" __attribute__((noinline)) void BareFrames() {
  for (int i = 0; i < 3; ++i) {
    bench::BareTerrainFrame(*view);
    glFinish();
  }
}

extern "C" __attribute__((noinline)) void CulledFrames() {
  OGL1::CullTerrain = true;
  FullFrames();
}

extern "C" __attribute__((noinline)) void WholeFrames() {
  OGL1::CullTerrain = false;
  FullFrames();
  OGL1::CullTerrain = true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool frame = argc > 1 && std::strcmp(argv[1], "frame") == 0;
  const bool cull = argc > 1 && std::strcmp(argv[1], "cull") == 0;
  bench::DataFolder data;
  if (!data.ok()) {
    std::fputs("instruction_probe: no default data; build the project first\n", stderr);
    return 1;
  }
  test::GLTestPanel panel;
  panel.folder = data.folder();
  view = &panel;
  if (frame) {
    Motor::InitEngine();
    Motor::Obj[0].angleX = 10;
    OGL1::RenderFrame();  // the first frame compiles the renderer's shaders
    glFinish();
    FullFrames();
    BareFrames();
  } else if (cull) {
    if (argc > 2) Terrain::ChunksPerSide = std::atoi(argv[2]);  // chunks a side, to compare sizes
    Motor::InitEngine();                                        // the start view
    OGL1::RenderFrame();
    glFinish();
    CulledFrames();
    WholeFrames();
  } else {
    Terrain::LoadHeightMap("terrain/heightmap.raw");
    stream = Terrain::VertexStream();
    Motor::StartView();
    StartUp();
    OGL1::DeleteGLContext();
    Motor::StartView();
    Baseline();
    OGL1::DeleteGLContext();
  }
  return 0;
}
