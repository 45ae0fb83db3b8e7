// AreaFit.cpp - the start view, the fog, the held height and the speed of a
// flight fitted to its area.
#include "engine/AreaFit.h"

#include <algorithm>
#include <cmath>

#include "engine/Motor.h"
#include "engine/Scene.h"
#include "format/DataFormat.h"

namespace Motor {
namespace {

// Fix height first holds the eye as high as the first speed flies in a
// second: the ground passes one held height a second, and the fogged horizon
// stays a small part of the view (a tenth of it at 1/40 of the span).
constexpr float CrossingSeconds = 60;                 // the area crossed at the first speed
constexpr float HeldHeightOfSpan = 1 / 60.0f;         // Fix height's first height against the area's span
constexpr double StartPitch = 35;                     // degrees down from the horizon
constexpr double HalfFieldOfView = FieldOfViewY / 2;  // degrees
constexpr double EdgeMargin = 0.25;  // degrees inside the view's top and bottom rows: beyond them the map may end
constexpr double Radian = 3.14159265358979323846 / 180;
constexpr float FogBarsPerUnit = 60;  // the fog bars count sixtieths of a unit
constexpr float FogScaleUnits = 500;  // the far fog bar's start value, in units, stands for the area's span

}  // namespace

std::optional<AreaFit> FitToArea(const Scene& scene) {
  if (!scene.placement || !scene.placement->record) return std::nullopt;
  const Format::PlacementRecord& r = *scene.placement->record;
  AreaFit fit;
  const Format::SampleArea& a = r.area;
  fit.centreX = static_cast<float>(a.column) + static_cast<float>(a.width - 1) / 2 - Format::CentreSample;
  fit.centreZ = static_cast<float>(a.row) + static_cast<float>(a.height - 1) / 2 - Format::CentreSample;
  fit.width = static_cast<float>(a.width - 1);
  fit.depth = static_cast<float>(a.height - 1);
  std::int16_t low = scene.heights.at(a.column, a.row), high = low;
  for (int row = a.row; row < a.row + a.height; ++row) {
    for (int column = a.column; column < a.column + a.width; ++column) {
      low = std::min(low, scene.heights.at(column, row));
      high = std::max(high, scene.heights.at(column, row));
    }
  }
  fit.lowest = Terrain::HeightScale(low);
  fit.highest = Terrain::HeightScale(high);
  fit.metresAcross = r.metresPerStep;
  fit.metresUp = scene.placement->scale.MetresPerUnit();
  return fit;
}

void FitScene(Scene& scene) {
  scene.fit = FitToArea(scene);
  scene.lists.skyAroundEye = scene.fit.has_value();
  scene.lists.groundBeyond = scene.fit ? static_cast<float>(Format::PaddingGrey) / 255.0f : 0.0f;
}

ObjState StartOver(const AreaFit& fit) {
  // Over the south edge, so that the ground under the eye is the area's and
  // Fix height comes down onto it. The ray through the view's top row, a
  // margin inside it, as an angle below the horizon: the north edge's
  // highest ground must lie under it. The view's bottom row then meets the
  // ground a little way into the area.
  const double level = std::tan((StartPitch - HalfFieldOfView + EdgeMargin) * Radian);
  const double relief = fit.highest - fit.lowest;
  const double up = fit.depth * level + relief;
  ObjState o = ViewerStart;
  o.x = -fit.centreX;
  o.z = -(fit.centreZ + fit.depth / 2);
  o.y = -(fit.lowest + static_cast<float>(up));
  o.angleX = StartPitch;
  return o;
}

ObjState SceneStart(const Scene& scene) { return scene.fit ? StartOver(*scene.fit) : ViewerStart; }

OGL1::FogRange FogOver(std::int16_t startBar, std::int16_t endBar, const std::optional<AreaFit>& fit,
                       const ObjState& viewer) {
  const float start = static_cast<float>(startBar) / FogBarsPerUnit;
  const float end = static_cast<float>(endBar) / FogBarsPerUnit;
  if (!fit) return {start, end};
  // The farthest corner of the area's box from the eye, which stands at the
  // stored position negated.
  const float eye[3] = {-viewer.x, -viewer.y, -viewer.z};
  float reach = 0;
  for (const float x : {fit->centreX - fit->width / 2, fit->centreX + fit->width / 2}) {
    for (const float y : {fit->lowest, fit->highest}) {
      for (const float z : {fit->centreZ - fit->depth / 2, fit->centreZ + fit->depth / 2}) {
        reach = std::max(reach, std::hypot(x - eye[0], y - eye[1], z - eye[2]));
      }
    }
  }
  const float scale = fit->Span() / FogScaleUnits;
  return {reach + start * scale, reach + end * scale};
}

float FixedHeightOver(const AreaFit& fit) { return fit.Span() * HeldHeightOfSpan; }

float SpeedOver(const AreaFit& fit) { return fit.Span() / CrossingSeconds; }

}  // namespace Motor
