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

// What the probed functions work on.
struct Probe {
  std::vector<Terrain::MeshVertex> stream;
  bench::SceneView* scene = nullptr;
  OGL1::SceneLists baseline;
};
Probe probe;

extern "C" __attribute__((noinline)) void StartUp() {
  bench::NoProgress progress;
  std::vector<Motor::LoadNotice> notices;
  Motor::LoadProblem problem;
  probe.scene->scene = Motor::LoadScene(test::DefaultFolders(), probe.scene->view.caps.maxTexture, progress, notices,
                                        problem);
  glFinish();
}

extern "C" __attribute__((noinline)) void Baseline() {
  bench::BaselineStartUp(probe.baseline, probe.stream, probe.scene->view.caps.maxTexture);
  glFinish();
}

extern "C" __attribute__((noinline)) void FullFrames() {
  test::GLTestView& view = probe.scene->view;
  for (int i = 0; i < 3; ++i) {
    view.Draw(probe.scene->scene->lists);
    view.window.Present();
    glFinish();
  }
}

extern "C" __attribute__((noinline)) void BareFrames() {
  for (int i = 0; i < 3; ++i) {
    bench::BareTerrainFrame(probe.scene->view, probe.scene->scene->lists.terrainList);
    glFinish();
  }
}

extern "C" __attribute__((noinline)) void CulledFrames() {
  probe.scene->view.cull.cull = true;
  FullFrames();
}

extern "C" __attribute__((noinline)) void WholeFrames() {
  probe.scene->view.cull.cull = false;
  FullFrames();
  probe.scene->view.cull.cull = true;
}

// The first frame compiles the renderer's shaders.
void FirstFrame() {
  probe.scene->view.Draw(probe.scene->scene->lists);
  probe.scene->view.window.Present();
  glFinish();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool frame = argc > 1 && std::strcmp(argv[1], "frame") == 0;
  const bool cull = argc > 1 && std::strcmp(argv[1], "cull") == 0;
  if (!bench::HaveData()) {
    std::fputs("instruction_probe: no default data; build the project first\n", stderr);
    return 1;
  }
  bench::SceneView scene;
  probe.scene = &scene;
  if (frame) {
    if (!scene.StartUp()) return 1;
    scene.view.flight.Obj[0].angleX = 10;
    FirstFrame();
    FullFrames();
    BareFrames();
  } else if (cull) {
    const int perSide = argc > 2 ? std::atoi(argv[2]) : Terrain::DefaultChunksPerSide;  // to compare sizes
    if (!scene.StartUp(perSide)) return 1;                                              // the start view
    FirstFrame();
    CulledFrames();
    WholeFrames();
  } else {
    probe.stream = Terrain::VertexStream(bench::DefaultHeights());
    scene.view.StartView();
    StartUp();
    scene.scene.reset();
    scene.view.MakeContext();
    scene.view.StartView();
    Baseline();
  }
  return 0;
}
