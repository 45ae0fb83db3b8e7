// GLTestView.h - what the window hands the lower units, as a test holds it:
// the controls at their start values, a flight, the frames drawn from them,
// a loading progress that records what it is told, and start-up on a scene.
#pragma once

#include <GL/gl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "engine/Motor.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/Mesh.h"

namespace test {

// The lighting bars' start values: diffuse and ambient 800, specular and emission 0.
constexpr OGL1::LightingBars StartLighting = {800, 800, 0, 0};
// The light-position bars' start values.
constexpr OGL1::LightBars StartLight = {15000, 1000, 1000};

inline Motor::StartControls StartControlsFor(int width, int height) {
  Motor::StartControls c;
  c.dayClockSlider = 500;
  c.pixelWidth = width;
  c.pixelHeight = height;
  c.lighting = StartLighting;
  return c;
}

inline OGL1::FrameControls StartFrameControls() {
  OGL1::FrameControls c;
  c.lighting = StartLighting;
  c.fog = {10 / 60.0f, 30000 / 60.0f};  // the fog bars' start values
  c.texture = true;
  c.multiTexture = true;
  return c;
}

// Records the loading bar's widths and the moments between strips, where a
// test may run what the window's events would do.
class RecordingProgress : public Terrain::LoadProgress {
 public:
  std::vector<float> bars;
  int betweenStrips = 0;
  std::function<void()> onBetweenStrips;

  void Bar(float twips) override { bars.push_back(twips); }
  void BetweenStrips() override {
    ++betweenStrips;
    if (onBetweenStrips) onBetweenStrips();
  }
};

// A scene loaded, or why not.
struct Loaded {
  std::unique_ptr<Motor::Scene> scene;
  std::vector<Motor::LoadNotice> notices;
  Motor::LoadProblem problem;
};

// A view with its context current, the flight on it and what a frame reads.
class GLTestView {
 public:
  GLTestWindow window;
  OGL1::ViewCaps caps;
  Motor::Flight flight;
  OGL1::Viewport viewport;
  OGL1::FrameControls controls = StartFrameControls();
  OGL1::LightBars light = StartLight;
  OGL1::CullOptions cull;
  // What the last frame gave: the light angle's read-out, the terrain layer's
  // figures, and the back buffer at the viewport's size before it was shown.
  float lightAngle = 0;
  OGL1::FrameStats stats;
  std::vector<std::uint8_t> frame;

  GLTestView() { MakeContext(); }

  // A fresh context in place of the one before.
  void MakeContext() {
    caps = window.MakeContextCurrent();
    cull.contextHasFences = caps.fences;
  }

  // The first part of start-up, with the controls' start values.
  void StartView() { Motor::StartView(flight, StartControlsFor(window.window.width(), window.window.height())); }

  Loaded Load(const Motor::SceneFolders& folders, Terrain::LoadProgress& progress) const {
    Loaded l;
    l.scene = Motor::LoadScene(folders, caps.maxTexture, progress, l.notices, l.problem);
    return l;
  }

  // One frame of the flight over `lists` into the back buffer.
  void Draw(const OGL1::SceneLists& lists) {
    const OGL1::SteppedFrame stepped = OGL1::StepFrame(flight.counters, light);
    lightAngle = stepped.lightAngle;
    stats = OGL1::DrawFrame({flight.Obj[0], stepped.step, controls}, lists, cull);
  }
  // The same, read back and shown.
  void Frame(const OGL1::SceneLists& lists) {
    Draw(lists);
    frame = GLTestWindow::ReadViewport();
    window.Present();
  }
};

#ifdef QUARVEL_DEFAULT_DATA
// Whether the build made the default data folder.
inline bool HaveDefaultData() {
  return std::filesystem::exists(std::filesystem::path(QUARVEL_DEFAULT_DATA) / "heightmap.raw");
}

// The default data, and the executable's folder beside it.
inline Motor::SceneFolders DefaultFolders() {
  const std::filesystem::path data = QUARVEL_DEFAULT_DATA;
  return {data.string(), data.parent_path().string()};
}

// Start-up on `folders` (the default data unless told): the view, then the scene.
inline Loaded StartUpOn(GLTestView& view, const Motor::SceneFolders& folders = DefaultFolders()) {
  view.StartView();
  RecordingProgress progress;
  return view.Load(folders, progress);
}
#endif

// Every texture and list name `lists` holds, for asking GL afterwards.
struct HeldNames {
  std::vector<GLuint> textures, lists;
};
inline HeldNames NamesHeldBy(const OGL1::SceneLists& lists) {
  HeldNames held;
  for (const std::int32_t name : lists.TexSlot)
    if (name != 0) held.textures.push_back(static_cast<GLuint>(name));
  held.lists = {lists.terrainList, lists.skyList};
  for (const OGL1::TerrainBand& band : lists.bands) {
    held.lists.push_back(band.list);
    for (const OGL1::TerrainChunk& chunk : band.chunks) held.lists.push_back(chunk.list);
  }
  for (unsigned k = 0; k < lists.runCount; ++k) held.lists.push_back(lists.runFirst + k);
  return held;
}

}  // namespace test
