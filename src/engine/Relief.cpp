// Relief.cpp - a scene's heights as read, stretched, and the scene rebuilt with them.
#include "engine/Relief.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/AreaFit.h"
#include "format/DataFormat.h"

namespace Motor {
namespace {

// Stretches about the area's lowest sample, which stays put: with lowest 100 and factor 1.5,
// sample 103 gives 100 + round(4.5) = 105. The result stays a double so that ExaggerationFits can
// test it before it is narrowed.
double Stretched(const ImportedRelief& relief, std::int16_t sample, double factor) {
  return relief.lowest + std::round((sample - relief.lowest) * factor);
}

}  // namespace

bool CanExaggerate(const Scene& scene) { return scene.placement && scene.placement->record; }

// Needs a scene for which CanExaggerate holds, as the fit and placement are dereferenced. The
// relief is kept on the scene and handed to each rebuilt one, so factors apply to the heights as
// read and never compound.
std::shared_ptr<const ImportedRelief> ImportedReliefOf(Scene& scene) {
  if (scene.imported) return scene.imported;
  auto relief = std::make_shared<ImportedRelief>();
  relief->heights = scene.heights;
  relief->lowest = static_cast<std::int16_t>(std::lround(scene.fit->lowest * Format::LevelsPerUnit));
  // Taken over the whole grid, not just the area, because every sample is stretched; least may
  // therefore lie below lowest.
  const auto [least, most] = std::minmax_element(scene.heights.samples.begin(), scene.heights.samples.end());
  relief->least = *least;
  relief->most = *most;
  relief->scale = scene.placement->scale;
  scene.imported = relief;
  return relief;
}

// A factor between two steps moves to its neighbour in the direction asked; at either end there is
// none.
std::optional<double> NextExaggeration(double factor, bool up) {
  if (up) {
    const auto next = std::upper_bound(ExaggerationSteps.begin(), ExaggerationSteps.end(), factor);
    if (next == ExaggerationSteps.end()) return std::nullopt;
    return *next;
  }
  const auto at = std::lower_bound(ExaggerationSteps.begin(), ExaggerationSteps.end(), factor);
  if (at == ExaggerationSteps.begin()) return std::nullopt;
  return *(at - 1);
}

// Testing the two extremes is enough, as a positive factor keeps the samples' order.
bool ExaggerationFits(const ImportedRelief& relief, double factor) {
  constexpr double Least = std::numeric_limits<std::int16_t>::min();
  constexpr double Most = std::numeric_limits<std::int16_t>::max();
  return Stretched(relief, relief.least, factor) >= Least && Stretched(relief, relief.most, factor) <= Most;
}

// The narrowing cast relies on ExaggerationFits having held for this factor.
Terrain::HeightGrid ExaggeratedHeights(const ImportedRelief& relief, double factor) {
  Terrain::HeightGrid heights;
  std::transform(relief.heights.samples.begin(), relief.heights.samples.end(), heights.samples.begin(),
                 [&](std::int16_t s) { return static_cast<std::int16_t>(Stretched(relief, s, factor)); });
  return heights;
}

// Keeps heights in metres: with lowest 100, sea level 80 and factor 2, sea level becomes 60 and
// sample 110 becomes 120, so 60 steps of half the size equal the former 30.
HeightScale ExaggeratedScale(const ImportedRelief& relief, double factor) {
  const HeightScale& as = relief.scale;
  return {as.metresPerSample / factor, relief.lowest + (as.seaLevelSample - relief.lowest) * factor};
}

ReliefBuild::ReliefBuild(const Scene& flown, std::shared_ptr<const ImportedRelief> relief, double factor,
                         int chunksPerSide)
    : relief_(std::move(relief)), factor_(factor), scene_(std::make_unique<Scene>()), chunksPerSide_(chunksPerSide) {
  scene_->folder = flown.folder;
  scene_->placement = flown.placement;
  scene_->placement->scale = ExaggeratedScale(*relief_, factor_);
  scene_->exaggeration = factor_;
  scene_->imported = relief_;
  // The terrain's head binds the ground texture by its name, so the names
  // are the new scene's from the start; the flown scene keeps them till Take.
  scene_->lists.TexSlot = flown.lists.TexSlot;
  sky_ = flown.lists.skyList;
}

ReliefBuild::~ReliefBuild() = default;

// False also follows Take or Abandon; only a non-null Take shows that the build finished.
bool ReliefBuild::Step(Terrain::LoadProgress& progress) {
  if (!scene_) return false;
  switch (stage_) {
    case 0:
      scene_->heights = ExaggeratedHeights(*relief_, factor_);
      // Needs the new heights and scale, both set by now.
      FitScene(*scene_);
      terrain_.emplace(scene_->heights, scene_->lists, chunksPerSide_);
      scene_->lists.skyList = sky_;  // in place of the one the terrain's numbers leave room for
      ++stage_;
      return true;
    case 1:
      if (terrain_->Step(progress)) return true;
      terrain_.reset();
      ++stage_;
      return false;
    default: return false;
  }
}

// Before the last step this returns null and leaves flown untouched. Afterwards the textures and
// sky belong to the new scene alone.
std::unique_ptr<Scene> ReliefBuild::Take(Scene& flown) {
  if (stage_ < 2 || !scene_) return nullptr;
  flown.lists.TexSlot = {};
  flown.lists.handedOn = flown.lists.skyList;  // it may lie in the run of flown's terrain
  flown.lists.skyList = 0;
  return std::move(scene_);
}

void ReliefBuild::Abandon() {
  if (!scene_) return;
  terrain_.reset();
  OGL1::SceneLists& lists = scene_->lists;
  lists.TexSlot = {};  // borrowed, still the flown scene's
  // Cleared before ReleaseScene, since the flown scene still draws with this sky.
  lists.skyList = 0;
  ReleaseScene(*scene_);
  scene_.reset();
}

}  // namespace Motor
