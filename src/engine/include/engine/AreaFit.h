// AreaFit.h - a flight over imported data fitted to the area: where it
// starts, how high Fix height holds the eye, how fast it flies and where the
// fog lies, all from the area's size. The default landscape, and any folder
// without a usable placement, has no fit and keeps its fixed values.
#pragma once

#include <cstdint>
#include <optional>

#include "base/ObjectTable.h"
#include "gl/OGL1.h"

namespace Motor {

struct Scene;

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

// The fit of `scene`, when it has a usable placement; none otherwise. It
// reads every height of the area: a scene keeps its own (Scene::fit).
std::optional<AreaFit> FitToArea(const Scene& scene);

// Takes the scene's fit once its heights and placement are in; a scene with
// one has its sky drawn about the eye, the upper half only, over ground of
// the padding's grey, as its land is flown over from high up too.
void FitScene(Scene& scene);

// The start view: over the area's south edge, looking north and down, as
// low as lets the area fill the view up to its north edge near the top, the
// relief included; the bottom row meets the ground a little way into the
// area. The view lies wholly below the horizon, so it shows land and no sky,
// and Fix height comes down onto the area. The field across does not enter:
// the area's rows are fitted between the view's top and bottom, whatever
// the view's width.
ObjState StartOver(const AreaFit& fit);

// The viewer's start over `scene`: StartOver its fit, or ViewerStart without one.
ObjState SceneStart(const Scene& scene);

// The fog a frame draws with, from the fog bars (sixtieths of a unit):
// without a fit exactly the bars' distances. With one the fog begins beyond
// the area's farthest corner from the eye `viewer`, and the bars move it on
// from there at the area's scale, 500 units (the far bar's start value) to
// the area's span. No GL.
OGL1::FogRange FogOver(std::int16_t startBar, std::int16_t endBar, const std::optional<AreaFit>& fit,
                       const ObjState& viewer);

// The height Fix height holds the eye above the ground at first, in world units.
float FixedHeightOver(const AreaFit& fit);

// The flying speed at first, in world units a second: the area crossed in
// about a minute.
float SpeedOver(const AreaFit& fit);

}  // namespace Motor
