// Scene.h - a landscape as a value: read from its data folder, built into
// the view's context, drawn, and released again, so another can take its
// place in the same window.
//
// A load has two halves. ReadScene reads and decodes every file of the
// folder, with no GL, on any thread. SceneBuild then puts it into the
// view's context a step at a time (the textures, the terrain a band at a
// time, the sky), so the frames of the scene in flight can go on between
// the steps. LoadScene does both at once. No loader shows anything or ends
// the program: each returns its problem, and the window decides.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/HeightMap.h"
#include "engine/AreaFit.h"
#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "gl/OGL1.h"
#include "image/Picture.h"
#include "terrain/Mesh.h"

namespace Motor {

// A file that cannot be used, and why: one line each.
struct LoadProblem {
  std::string file, problem;
};

// Something the window tells the user while the load goes on: a box with a
// text and a title, or a file's problem (a line on standard error and a box).
struct LoadNotice {
  std::string text, title;  // a box of its own, when `file` is empty
  LoadProblem problem;
};

// Where a scene is read from.
struct SceneFolders {
  std::string data;           // the data folder, absolute
  std::string programFolder;  // the executable's folder: its terrain/sky.bmp stands in for a missing one
};

// How the scene's heights as drawn stand for metres: a sample s (a world
// height of s / 20 units) is (s - seaLevelSample) * metresPerSample metres
// above sea level.
struct HeightScale {
  double metresPerSample = 1, seaLevelSample = 0;

  double Metres(double worldHeight) const {
    return (worldHeight * Format::LevelsPerUnit - seaLevelSample) * metresPerSample;
  }
  // Metres of height in one world unit.
  double MetresPerUnit() const { return Format::LevelsPerUnit * metresPerSample; }
};

// Where a data folder's heightmap lies on the earth, from its placement.txt:
// the record, or why the file cannot be used (the scene is drawn all the same).
struct ScenePlacement {
  std::string file;
  std::optional<Format::PlacementRecord> record;
  std::string problem;  // when there is no record
  HeightScale scale;    // of the heights read, with a record
};

// A data folder read and decoded, ready to be built. No GL.
struct SceneSource {
  std::string folder;
  std::string groundFile;
  Image::Picture ground;
  std::string skyFile;
  std::optional<Image::Picture> sky;  // none: the sky is drawn untextured
  std::string heightFile;             // the one the heights came from
  Terrain::HeightGrid heights;
  std::optional<ScenePlacement> placement;  // none without placement.txt
  std::vector<LoadNotice> notices;          // in the order they arose
};

struct ImportedRelief;  // engine/Relief.h

// A scene in the view's context: its heights, its placement, the flight's
// fit to its area and its GL objects.
struct Scene {
  std::string folder;
  Terrain::HeightGrid heights;
  std::optional<ScenePlacement> placement;
  std::optional<AreaFit> fit;  // FitToArea, found once the heights and the placement are in
  OGL1::SceneLists lists;
  // The heights are those read stretched by this much about the area's
  // lowest ground (1 as read); a scene rebuilt at another exaggeration
  // shares the heights as read with the scene it was rebuilt from.
  double exaggeration = 1;
  std::shared_ptr<const ImportedRelief> imported;  // null until the first rebuild
};

// Reads the data folder: the ground picture ba.jpg (at most `maxTexture`
// pixels a side), the sky sky.bmp (or the one beside the executable), the
// heights (heightmap16.raw where there is one, with heightmap.raw there all the same, else heightmap.raw) and the
// placement placement.txt if it has one. A folder that cannot be used, a missing or
// broken ground picture and a broken heightmap give nullopt and the problem; a sky that is missing or broken is only
// noticed. No GL.
std::optional<SceneSource> ReadScene(const SceneFolders& folders, std::int32_t maxTexture, LoadProblem& problem);

// The GL half of a load, a step at a time: the ground texture and the sky's
// (both before any list, which binds them by name), the terrain a band at a
// time, then the sky's list. The view's context is current at each step. GL.
class SceneBuild {
 public:
  explicit SceneBuild(SceneSource source, int chunksPerSide = Terrain::DefaultChunksPerSide);
  SceneBuild(const SceneBuild&) = delete;
  SceneBuild& operator=(const SceneBuild&) = delete;
  ~SceneBuild();

  // One step; false once the scene is whole.
  bool Step(Terrain::LoadProgress& progress);
  // The whole scene, once Step has returned false; null before.
  std::unique_ptr<Scene> Take();
  // What the build holds in the context so far, released (a load given up). GL.
  void Abandon();

 private:
  SceneSource source_;
  std::unique_ptr<Scene> scene_;
  std::optional<Terrain::TerrainBuilder> terrain_;
  int chunksPerSide_;
  int stage_ = 0;
};

// Reads and builds at once, as start-up does. GL.
std::unique_ptr<Scene> LoadScene(const SceneFolders& folders, std::int32_t maxTexture, Terrain::LoadProgress& progress,
                                 std::vector<LoadNotice>& notices, LoadProblem& problem);

// Deletes the scene's textures and lists, with its context current. GL.
void ReleaseScene(Scene& scene);

}  // namespace Motor
