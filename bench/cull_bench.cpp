// The culled terrain layer against list 1 whole, under the same cameras: the
// shared camera table, the start view at growing view sizes, and the chunk
// size; and the culled layer with its batches fenced against flushed only.
// Each benchmark is one run in which the two frames alternate, round after
// round; it prints a table of the medians, the ratio second / first and its
// spread over the rounds, and gives the ratios as counters.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "BenchScene.h"
#include "TerrainCameras.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/Mesh.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 7;         // interleaved repetitions, each camera in each
constexpr int FramesASample = 3;  // frames timed together as one sample

// Two ways of drawing the same frame: set(false) selects the first, set(true)
// the second.
struct Variants {
  const char* first;
  const char* second;
  void (*set)(OGL1::CullOptions& options, bool second);
};
constexpr Variants WholeOrCulled{"whole", "culled", [](OGL1::CullOptions& o, bool culled) { o.cull = culled; }};
constexpr Variants FlushedOrFenced{"flushed", "fenced", [](OGL1::CullOptions& o, bool fenced) { o.fence = fenced; }};

// Batch waits that gave up, over every frame sampled.
std::uint64_t waitsTimedOut = 0;

// Milliseconds a frame, over FramesASample frames drawn the one way or the other.
double SampleMs(bench::SceneView& scene, const Variants& variants, bool second) {
  test::GLTestView& view = scene.view;
  variants.set(view.cull, second);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < FramesASample; ++i) {
    view.Draw(scene.scene->lists);
    view.window.Present();
    glFinish();
    waitsTimedOut += view.stats.batchWaitsTimedOut;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / FramesASample;
  view.cull.cull = true;
  view.cull.fence = true;
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A counter's name from a camera's: "start 664x500" -> "start_664x500".
std::string CounterName(const std::string& name) {
  std::string out = name;
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

// The frames of every camera, the first way then the second (the second
// first in every other round), then the table. Start-up has run.
void CompareCameras(benchmark::State& state, bench::SceneView& scene, const std::vector<test::TerrainCamera>& cameras,
                    const std::string& title, const Variants& variants = WholeOrCulled) {
  struct Samples {
    std::vector<double> first, second, ratio;
    std::size_t drawn = 0;
  };
  std::vector<Samples> samples(cameras.size());
  for (auto _ : state) {
    for (int round = 0; round < Rounds; ++round)
      for (std::size_t k = 0; k < cameras.size(); ++k) {
        test::ApplyCamera(scene.view, cameras[k]);
        SampleMs(scene, variants, false);  // a frame under the new camera before the timing
        const bool secondFirst = round % 2 == 1;
        const double a = SampleMs(scene, variants, secondFirst), b = SampleMs(scene, variants, !secondFirst);
        const double first = secondFirst ? b : a, second = secondFirst ? a : b;
        samples[k].first.push_back(first);
        samples[k].second.push_back(second);
        samples[k].ratio.push_back(second / first);
        const std::vector<bool> inView = OGL1::ChunksInView(scene.scene->lists);
        samples[k].drawn = static_cast<std::size_t>(std::count(inView.begin(), inView.end(), true));
      }
  }
  std::printf("\n== %s: %d rounds, %d frames a sample (LP_NUM_THREADS=%s)\n", title.c_str(), Rounds, FramesASample,
              std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "default");
  const std::string firstMs = std::string(variants.first) + " ms", secondMs = std::string(variants.second) + " ms";
  std::printf("%-16s %10s %10s %9s %9s %9s %7s\n", "camera", firstMs.c_str(), secondMs.c_str(), "ratio", "min", "max",
              "chunks");
  for (std::size_t k = 0; k < cameras.size(); ++k) {
    const Samples& s = samples[k];
    if (s.ratio.empty()) continue;
    const double ratio = Median(s.ratio);
    std::printf("%-16s %10.1f %10.1f %9.3f %9.3f %9.3f %7zu\n", cameras[k].name, Median(s.first), Median(s.second),
                ratio, *std::min_element(s.ratio.begin(), s.ratio.end()),
                *std::max_element(s.ratio.begin(), s.ratio.end()), s.drawn);
    state.counters[CounterName(cameras[k].name)] = ratio;
  }
  std::fflush(stdout);
}

// Starts the default scene with `perSide` chunks a side.
bool StartScene(bench::SceneView& scene, int perSide) {
  if (!scene.StartUp(perSide)) return false;
  scene.view.Draw(scene.scene->lists);  // the first frame compiles the renderer's shaders
  scene.view.window.Present();
  glFinish();
  return true;
}

// The cameras of the shared table with these names, in the table's order.
std::vector<test::TerrainCamera> CamerasNamed(std::initializer_list<std::string_view> names) {
  std::vector<test::TerrainCamera> cameras;
  for (const test::TerrainCamera& c : test::TerrainCameras())
    if (std::find(names.begin(), names.end(), c.name) != names.end()) cameras.push_back(c);
  return cameras;
}

// Every camera of the shared table.
void BM_CulledAgainstWhole(benchmark::State& state) {
  bench::SceneView view(state);
  if (!StartScene(view, Terrain::DefaultChunksPerSide)) return;
  CompareCameras(state, view, test::TerrainCameras(), "culled / whole, every camera");
}
BENCHMARK(BM_CulledAgainstWhole)->Unit(benchmark::kSecond)->Iterations(1);

// The culled layer with its batches fenced, one in flight, against flushed
// only, where the layer draws in batches: the fence saves memory and must
// not cost time.
void BM_FencedAgainstFlushed(benchmark::State& state) {
  bench::SceneView view(state);
  if (!StartScene(view, Terrain::DefaultChunksPerSide)) return;
  const std::uint64_t gaveUp = waitsTimedOut;
  CompareCameras(state, view, CamerasNamed({"start", "down", "north edge in", "corner", "near fog"}),
                 "fenced / flushed", FlushedOrFenced);
  // Each one means the renderer fell more than the wait's limit behind.
  const std::uint64_t timedOut = waitsTimedOut - gaveUp;
  std::printf("batch waits that gave up before their batch was drawn: %llu\n",
              static_cast<unsigned long long>(timedOut));
  std::fflush(stdout);
  state.counters["waits_timed_out"] = static_cast<double>(timedOut);
}
BENCHMARK(BM_FencedAgainstFlushed)->Unit(benchmark::kSecond)->Iterations(1);

// The start view as the view grows: the fill's share of the frame grows with
// it, the vertices' does not.
void BM_CulledAgainstWholeBySize(benchmark::State& state) {
  bench::SceneView view(state);
  if (!StartScene(view, Terrain::DefaultChunksPerSide)) return;
  std::vector<test::TerrainCamera> sizes;
  for (const auto& [name, w, h] : {std::tuple{"start 553x417", 553, 417}, std::tuple{"start 664x500", 664, 500},
                                   std::tuple{"start 1200x900", 1200, 900}}) {
    test::TerrainCamera c = test::TerrainCameras().front();
    c.name = name;
    c.width = w;
    c.height = h;
    sizes.push_back(c);
  }
  CompareCameras(state, view, sizes, "culled / whole by view size");
}
BENCHMARK(BM_CulledAgainstWholeBySize)->Unit(benchmark::kSecond)->Iterations(1);

// The chunk size: the views that gain most and least, and the whole map,
// where every chunk is drawn and list 1's cut strips cost what they cost.
void BM_ChunksPerSide(benchmark::State& state) {
  bench::SceneView view(state);
  const int perSide = static_cast<int>(state.range(0));
  if (!StartScene(view, perSide)) return;
  CompareCameras(state, view, CamerasNamed({"start", "down", "north edge in", "whole map"}),
                 std::to_string(perSide) + " chunks a side");
}
BENCHMARK(BM_ChunksPerSide)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kSecond)->Iterations(1);

// The cost of cutting list 1 into chunks, for everything that calls it whole:
// the chunked list 1 against the strips compiled into one list, called bare
// under the whole-map camera, alternating.
void BM_ChunkedListAgainstOneList(benchmark::State& state) {
  bench::SceneView view(state);
  if (!StartScene(view, Terrain::DefaultChunksPerSide)) return;
  const OGL1::SceneLists& lists = view.scene->lists;
  const GLuint oneList = OGL1::FreeListRun(1), chunkedList = lists.terrainList;
  glNewList(oneList, GL_COMPILE);
  Terrain::SendTerrainHead(lists.TexSlot[OGL1::GroundTextureSlot]);
  Terrain::ForEachStrip(view.scene->heights,
                        [](int, const Terrain::MeshVertex* v, int count) { Terrain::SendStrip(v, count); });
  glEndList();
  std::vector<double> chunked, one, ratio;
  for (const test::TerrainCamera& c : test::TerrainCameras()) {
    if (std::string(c.name) != "whole map") continue;
    test::ApplyCamera(view.view, c);
  }
  view.view.Draw(lists);  // leaves the camera's matrices loaded
  view.view.window.Present();
  auto sample = [&](GLuint list) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < FramesASample; ++i) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glCallList(list);
      view.view.window.Present();
      glFinish();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / FramesASample;
  };
  for (auto _ : state) {
    for (int round = 0; round < Rounds; ++round) {
      const bool oneFirst = round % 2 == 1;
      const double a = sample(oneFirst ? oneList : chunkedList);
      const double b = sample(oneFirst ? chunkedList : oneList);
      chunked.push_back(oneFirst ? b : a);
      one.push_back(oneFirst ? a : b);
      ratio.push_back(chunked.back() / one.back());
    }
  }
  std::printf("\n== chunked list 1 / one list, bare, whole map: %.1f / %.1f ms, ratio %.3f (min %.3f, max %.3f)\n",
              Median(chunked), Median(one), Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()));
  std::fflush(stdout);
  state.counters["ratio"] = Median(ratio);
  glDeleteLists(oneList, 1);
}
BENCHMARK(BM_ChunkedListAgainstOneList)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
