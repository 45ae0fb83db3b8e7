// Relief.h - the heights of imported data drawn at another vertical
// exaggeration: the scene rebuilt in place from its heights as read, the
// ground and sky textures and the sky's list handed on to the new scene
// rather than made again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/HeightMap.h"
#include "engine/Scene.h"
#include "terrain/Mesh.h"

namespace Motor {

// The exaggerations the viewer steps through, of the heights as read.
inline constexpr std::array<double, 6> ExaggerationSteps{0.5, 1, 2, 3, 5, 10};

// A scene's heights as read, kept once for every exaggeration built from them.
struct ImportedRelief {
  Terrain::HeightGrid heights;
  std::int16_t lowest = 0;           // the area's lowest ground, about which they stretch
  std::int16_t least = 0, most = 0;  // over the whole grid: what has to fit a sample
  HeightScale scale;                 // of the heights as read
};

// Whether `scene`'s heights can be exaggerated: imported data, with a usable placement.
bool CanExaggerate(const Scene& scene);

// The heights as read of `scene` (which CanExaggerate): the ones it was
// rebuilt from, or else its own, copied the first time and shared from then on.
std::shared_ptr<const ImportedRelief> ImportedReliefOf(Scene& scene);

// The step after `factor` upwards (`up`) or downwards; none past either end.
std::optional<double> NextExaggeration(double factor, bool up);

// Whether every sample of `relief` stretched by `factor` still fits a sample.
bool ExaggerationFits(const ImportedRelief& relief, double factor);

// The heights of `relief` stretched by `factor` about its lowest ground, to
// the nearest level (which ExaggerationFits). No GL.
Terrain::HeightGrid ExaggeratedHeights(const ImportedRelief& relief, double factor);

// The scale of those heights: the same metres for the same ground.
HeightScale ExaggeratedScale(const ImportedRelief& relief, double factor);

// The rebuild of the scene flown over at another exaggeration, a step at a
// time on the thread that draws (its context current at each step), while
// that scene flies on: the new heights, then the terrain a band at a time.
// The flown scene's textures and sky list are only borrowed until Take. GL.
class ReliefBuild {
 public:
  ReliefBuild(const Scene& flown, std::shared_ptr<const ImportedRelief> relief, double factor,
              int chunksPerSide = Terrain::DefaultChunksPerSide);
  ReliefBuild(const ReliefBuild&) = delete;
  ReliefBuild& operator=(const ReliefBuild&) = delete;
  ~ReliefBuild();

  double Factor() const { return factor_; }
  // One step; false once the scene is whole.
  bool Step(Terrain::LoadProgress& progress);
  // The whole scene, once Step has returned false (null before): `flown`'s
  // textures and sky list are its own now, and flown, released, deletes
  // only its terrain.
  std::unique_ptr<Scene> Take(Scene& flown);
  // The terrain built so far released, the borrowed objects left (a rebuild
  // given up). GL.
  void Abandon();

 private:
  std::shared_ptr<const ImportedRelief> relief_;
  double factor_;
  std::unique_ptr<Scene> scene_;
  std::optional<Terrain::TerrainBuilder> terrain_;
  unsigned sky_ = 0;  // the flown scene's sky list
  int chunksPerSide_;
  int stage_ = 0;
};

}  // namespace Motor
