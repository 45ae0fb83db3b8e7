// The frame's cost: its own work on empty lists, and the full scene against a bare list call.
#include <GL/gl.h>

#include "BenchScene.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace {

// Clear and present only: the floor under every frame.
void BM_ClearAndSwap(benchmark::State& state) {
  test::GLTestView view;
  view.StartView();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    view.window.Present();
    glFinish();
  }
}
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The frame with no list compiled: camera, light, read-out, fog, nine list
// calls in their attribute brackets, and the swap.
void BM_RenderFrameEmptyLists(benchmark::State& state) {
  test::GLTestView view;
  view.StartView();
  OGL1::SceneLists empty;
  empty.terrainList = OGL1::TerrainList;
  empty.skyList = OGL1::SkyList;
  for (auto _ : state) {
    view.Draw(empty);
    view.window.Present();
    glFinish();
  }
}
BENCHMARK(BM_RenderFrameEmptyLists)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The full scene of the default data, and the same terrain list called bare.
enum class Draw { Frame, FrameWithoutTerrain, BareTerrain };

void SceneFrame(benchmark::State& state, Draw draw) {
  bench::SceneView scene(state);
  if (!scene.StartUp()) return;
  test::GLTestView& view = scene.view;
  const OGL1::SceneLists& lists = scene.scene->lists;
  view.flight.Obj[0].angleX = 10;
  view.Draw(lists);  // the bare loop then draws under the frame's camera, light and fog
  view.window.Present();
  if (draw == Draw::FrameWithoutTerrain) view.controls.texture = false;
  for (auto _ : state) {
    if (draw == Draw::BareTerrain) {
      bench::BareTerrainFrame(view, lists.terrainList);
    } else {
      view.Draw(lists);
      view.window.Present();
    }
    glFinish();
  }
}
void BM_RenderFrameFullScene(benchmark::State& state) { SceneFrame(state, Draw::Frame); }
void BM_BareTerrainListAndSwap(benchmark::State& state) { SceneFrame(state, Draw::BareTerrain); }
// Where the frame's time goes besides the terrain: mostly the sky filling the view.
void BM_RenderFrameWithoutTerrain(benchmark::State& state) { SceneFrame(state, Draw::FrameWithoutTerrain); }
BENCHMARK(BM_RenderFrameFullScene)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTerrainListAndSwap)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RenderFrameWithoutTerrain)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
