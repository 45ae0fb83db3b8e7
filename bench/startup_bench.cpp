// Start-up with the default data, its parts, and a baseline that compiles the
// same vertex stream, precomputed, with no other work.
#include <GL/gl.h>

#include <array>

#include "BenchScene.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "terrain/BitmapReader.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace {

// Each iteration starts from a fresh context, as the viewer does.
template <typename Body>
void WithFreshContext(benchmark::State& state, Body body) {
  // The view enters the data folder for its lifetime, which is what lets the bodies name their
  // files as "terrain/...". Without the data it has already marked the state as skipped, so
  // returning is enough.
  bench::SceneView view(state);
  if (!view.ok()) return;
  for (auto _ : state) {
    state.PauseTiming();
    // The slots are globals that outlive a context, so they are zeroed before the next one is
    // made.
    for (auto& slot : OGL1::TexSlot) slot = 0;
    Motor::StartView();
    state.ResumeTiming();
    body();
    // Waits inside the timed part, so GL work the body only queued is counted too.
    glFinish();
    state.PauseTiming();
    OGL1::DeleteGLContext();
    state.ResumeTiming();
  }
}

void BM_StartUp(benchmark::State& state) {
  WithFreshContext(state, [] { Motor::LoadScene(); });
}

void BM_StartUpBaseline(benchmark::State& state) {
  // Runs before WithFreshContext has entered the data folder, hence the path built from the macro.
  // Reading and computing the stream here keeps both out of the timing.
  Terrain::LoadHeightMap(std::string(QUARVEL_DEFAULT_DATA) + "/heightmap.raw");
  const std::vector<Terrain::MeshVertex> stream = Terrain::VertexStream();
  WithFreshContext(state, [&] { bench::BaselineStartUp(stream); });
}

void BM_HeightMapLoad(benchmark::State& state) {
  WithFreshContext(state, [] { Terrain::LoadHeightMap("terrain/heightmap.raw"); });
}

void BM_Normals(benchmark::State& state) {
  WithFreshContext(state, [] {
    std::array<Math3D::Vec3, Terrain::StripCount> row;
    // Steps by two and includes LastStrip + 2, one row beyond the last strip's own.
    for (int r = Terrain::FirstStrip; r <= Terrain::LastStrip + 2; r += 2) {
      Terrain::NormalRow(r, row.data());
      // Nothing else reads the row, so this keeps the compiler from dropping the work.
      benchmark::DoNotOptimize(row);
    }
  });
}

// List 1 compiled straight from the strip walk: the build without its bar and yields.
void BM_TerrainListFromWalk(benchmark::State& state) {
  Terrain::LoadHeightMap(std::string(QUARVEL_DEFAULT_DATA) + "/heightmap.raw");
  WithFreshContext(state, [] {
    // Leaves list 1 open, so the strips sent below are compiled into it until glEndList.
    bench::BeginTerrainList();
    Terrain::ForEachStrip(
        [](int, const Terrain::MeshVertex* vertices, int count) { Terrain::SendStrip(vertices, count); });
    glEndList();
  });
}

void BM_TerrainBuild(benchmark::State& state) {
  WithFreshContext(state, [] { Terrain::BuildTerrain("terrain/heightmap.raw"); });
}

void BM_PictureDecodeWithMipmaps(benchmark::State& state) {
  WithFreshContext(state, [] { OGL1::LoadPictureTexture(OGL1::GroundTextureSlot, "terrain/ba.jpg", 1); });
}

void BM_SkyBitmap(benchmark::State& state) {
  WithFreshContext(state, [] { Terrain::LoadBitmapTexture(OGL1::SkyTextureSlot, "terrain/sky.bmp", 1); });
}

void BM_SkyDome(benchmark::State& state) {
  WithFreshContext(state, [] { Terrain::BuildSkyDome(); });
}

// Five repetitions of three iterations run each body 15 times, and only the aggregates are
// printed. Each repetition calls the function anew, including its untimed preparation.
#define STARTUP_BENCHMARK(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true)
STARTUP_BENCHMARK(BM_StartUp);
STARTUP_BENCHMARK(BM_StartUpBaseline);
STARTUP_BENCHMARK(BM_HeightMapLoad);
STARTUP_BENCHMARK(BM_Normals);
STARTUP_BENCHMARK(BM_TerrainBuild);
STARTUP_BENCHMARK(BM_TerrainListFromWalk);
STARTUP_BENCHMARK(BM_PictureDecodeWithMipmaps);
STARTUP_BENCHMARK(BM_SkyBitmap);
STARTUP_BENCHMARK(BM_SkyDome);

}  // namespace
