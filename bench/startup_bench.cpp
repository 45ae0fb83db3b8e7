// Start-up with the default data, its parts, and a baseline that compiles the
// same vertex stream, precomputed, with no other work.
#include <GL/gl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "engine/Motor.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"
#include "image/BitmapFile.h"
#include "image/PictureDecoder.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace {

// Each iteration starts from a fresh context, as the viewer does; `body` is
// handed the scene's lists to fill and what the context takes.
template <typename Body>
void WithFreshContext(benchmark::State& state, Body body) {
  // When the scene is not ok the function returns before the loop, so no iteration runs and body
  // is never called.
  bench::SceneView scene(state);
  if (!scene.ok()) return;
  test::GLTestView& view = scene.view;
  for (auto _ : state) {
    // Making the context, starting the view and constructing the lists happen with the clock
    // stopped. The lists are new each time, so no slot or list name from the previous context
    // carries over; they are destroyed at the end of the iteration, after the clock has restarted.
    state.PauseTiming();
    view.MakeContext();
    view.StartView();
    OGL1::SceneLists lists;
    state.ResumeTiming();
    body(lists, view.caps.maxTexture);
    // GL may queue commands and return early. Waiting here, before the iteration ends, charges the
    // work body submitted to that iteration rather than leaving it for the next one's untimed
    // set-up.
    glFinish();
  }
}

void BM_StartUp(benchmark::State& state) {
  WithFreshContext(state, [](OGL1::SceneLists&, std::int32_t maxTexture) {
    bench::NoProgress progress;
    std::vector<Motor::LoadNotice> notices;
    Motor::LoadProblem problem;
    benchmark::DoNotOptimize(Motor::LoadScene(test::DefaultFolders(), maxTexture, progress, notices, problem));
  });
}

void BM_StartUpBaseline(benchmark::State& state) {
  // Built before WithFreshContext starts its loop, so the time excludes reading the heights and
  // computing the stream. The lambda holds it by reference, and it outlives each call.
  const std::vector<Terrain::MeshVertex> stream = Terrain::VertexStream(bench::DefaultHeights());
  WithFreshContext(state, [&](OGL1::SceneLists& lists, std::int32_t maxTexture) {
    bench::BaselineStartUp(lists, stream, maxTexture);
  });
}

void BM_HeightMapLoad(benchmark::State& state) {
  WithFreshContext(state, [](OGL1::SceneLists&, std::int32_t) {
    std::string problem;
    benchmark::DoNotOptimize(Terrain::ReadHeightMap(bench::DataFile("heightmap.raw"), problem));
  });
}

void BM_Normals(benchmark::State& state) {
  const Terrain::HeightGrid heights = bench::DefaultHeights();
  WithFreshContext(state, [&](OGL1::SceneLists&, std::int32_t) {
    std::array<Math3D::Vec3, Terrain::StripCount> row;
    // Rows go up in twos and run one step past LastStrip, giving one row more than there are
    // strips: were the first 1 and the last 5, rows 1, 3, 5 and 7 would be computed for three
    // strips. Each pass overwrites the same array, so DoNotOptimize sits inside the loop to keep
    // every row's work.
    for (int r = Terrain::FirstStrip; r <= Terrain::LastStrip + 2; r += 2) {
      Terrain::NormalRow(heights, r, row.data());
      benchmark::DoNotOptimize(row);
    }
  });
}

// List 1 compiled straight from the strip walk: the build without its bar and steps.
void BM_TerrainListFromWalk(benchmark::State& state) {
  const Terrain::HeightGrid heights = bench::DefaultHeights();
  WithFreshContext(state, [&](OGL1::SceneLists& lists, std::int32_t) {
    // GL_COMPILE records the commands without executing them, so this times building the list, not
    // drawing it.
    glNewList(OGL1::TerrainList, GL_COMPILE);
    Terrain::SendTerrainHead(lists.TexSlot[OGL1::GroundTextureSlot]);
    Terrain::ForEachStrip(
        heights, [](int, const Terrain::MeshVertex* vertices, int count) { Terrain::SendStrip(vertices, count); });
    glEndList();
  });
}

// The heightmap read and the terrain built from it, a band at a time.
void BM_TerrainBuild(benchmark::State& state) {
  WithFreshContext(state, [](OGL1::SceneLists& lists, std::int32_t) {
    std::string problem;
    const std::optional<Terrain::HeightGrid> heights = Terrain::ReadHeightMap(bench::DataFile("heightmap.raw"),
                                                                              problem);
    bench::NoProgress progress;
    // A failed read leaves the optional empty, and dereferencing it would be undefined, so the
    // build is skipped.
    if (heights) Terrain::BuildTerrain(*heights, lists, progress);
  });
}

void BM_PictureDecodeWithMipmaps(benchmark::State& state) {
  WithFreshContext(state, [](OGL1::SceneLists& lists, std::int32_t maxTexture) {
    Image::Picture picture;
    std::string problem;
    // The upload takes its size and rows from what the decoder filled in, so it runs only after a
    // successful decode.
    if (Image::DecodePicture(bench::DataFile("ba.jpg"), maxTexture, picture, problem))
      OGL1::UploadTexture(lists, OGL1::GroundTextureSlot, picture.width, picture.height, picture.rows.data(), 1,
                          problem);
  });
}

void BM_SkyBitmap(benchmark::State& state) {
  WithFreshContext(state, [](OGL1::SceneLists& lists, std::int32_t maxTexture) {
    Image::Picture sky;
    std::string problem;
    if (Image::ReadBitmapFile(bench::DataFile("sky.bmp"), maxTexture, sky, problem))
      OGL1::UploadTexture(lists, OGL1::SkyTextureSlot, sky.width, sky.height, sky.rows.data(), 1, problem);
  });
}

void BM_SkyDome(benchmark::State& state) {
  WithFreshContext(state, [](OGL1::SceneLists& lists, std::int32_t) {
    // The lists are fresh each iteration and are all BuildSkyDome receives, so the list name has
    // to be set before the call.
    lists.skyList = OGL1::SkyList;
    Terrain::BuildSkyDome(lists);
  });
}

// The fixed count replaces the library's own search for an iteration count. Three iterations in
// each of five repetitions make 15 timed passes, and the report gives statistics over the five
// per-repetition averages. The function is entered anew for each repetition, so untimed
// preparation such as the vertex stream is repeated too.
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
