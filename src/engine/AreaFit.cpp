// AreaFit.cpp - the start view, the held height and the speed of a flight
// fitted to its area.
#include "engine/AreaFit.h"

#include <algorithm>
#include <cmath>

#include "format/DataFormat.h"

namespace Motor {
namespace {

// Fix height first holds the eye as high as the first speed flies in a
// second: the ground passes one held height a second, and the fogged horizon
// stays a small part of the view (a tenth of it at 1/40 of the span).
constexpr float CrossingSeconds = 60;          // the area crossed at the first speed
constexpr float HeldHeightOfSpan = 1 / 60.0f;  // Fix height's first height against the area's span
constexpr float StartPitch = 35;               // degrees down from the horizon
constexpr float HalfFieldOfView = 27.5f;       // degrees, half the projection's 55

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

ObjState StartOver(const AreaFit& fit) {
  // The south edge at the bottom of the view and the north edge near its top.
  constexpr double Radian = 3.14159265358979323846 / 180;
  const double bottom = std::tan((StartPitch + HalfFieldOfView) * Radian);
  const double top = std::tan((StartPitch - HalfFieldOfView + 2.5) * Radian);
  const double back = top * fit.depth / (bottom - top);
  const double height = back * bottom;
  ObjState o{};
  o.x = -fit.centreX;
  o.z = -(fit.centreZ + fit.depth / 2 + static_cast<float>(back));
  o.y = -(fit.highest + static_cast<float>(height));
  o.angleX = StartPitch;
  o.speed = 0.05f;
  return o;
}

float FixedHeightOver(const AreaFit& fit) { return fit.Span() * HeldHeightOfSpan; }

float SpeedOver(const AreaFit& fit) { return fit.Span() / CrossingSeconds; }

}  // namespace Motor
