// AreaFit.h - a flight over imported data fitted to the area: where it
// starts, how high Fix height holds the eye, how fast it flies and where the
// fog lies, all from the area's size. The default landscape, and any folder
// without a usable placement, has no fit and keeps its fixed values.
#pragma once

#include <optional>

#include "base/ObjectTable.h"
#include "engine/Scene.h"

namespace Motor {

struct AreaFit {
  // The area in world units: its centre, its extent along x (columns) and
  // z (rows), and the lowest and highest ground in it.
  float centreX = 0, centreZ = 0;
  float width = 0, depth = 0;
  float lowest = 0, highest = 0;
  double metresAcross = 1;  // metres of ground in one world unit
  double metresUp = 1;      // metres of height in one world unit, as drawn

  // The longer side, in world units.
  float Span() const { return width > depth ? width : depth; }
};

// The fit of `scene`, when it has a usable placement; none otherwise.
std::optional<AreaFit> FitToArea(const Scene& scene);

// The start view: above the area's south edge, looking north and down, high
// enough that the area fills the view below the horizon.
ObjState StartOver(const AreaFit& fit);

// The height Fix height holds the eye above the ground at first, in world units.
float FixedHeightOver(const AreaFit& fit);

// The flying speed at first, in world units a second: the area crossed in
// about a minute.
float SpeedOver(const AreaFit& fit);

}  // namespace Motor
