// Whereabouts.h - where the eye is on the earth, for the status line: for a
// data folder whose placement.txt says where its heightmap lies.
#pragma once

#include <QString>

#include <optional>

#include "app/GoTo.h"
#include "base/HeightMap.h"
#include "base/ObjectTable.h"
#include "engine/Scene.h"

namespace Form1 {

// Makes the transforms from a scene's placement, when it comes into view. No
// placement.txt: nothing is shown. One that cannot be used: one line on
// standard error names it and the problem, and nothing is shown.
void LoadWhereabouts(const std::optional<Motor::ScenePlacement>& placement);

// The status line's text for the eye `viewer` (stored negated, as
// the flight's Obj[0]) over `heights`: latitude and longitude, the coordinates in the raster's own
// system, the height above sea level and above the ground under the eye, and
// the heading. Empty when the folder has no usable placement.
QString WhereaboutsText(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights);

// Where the eye goes for `place` over the placed data: latitude and
// longitude (a bare pair that can be one), else map coordinates in the
// placement's system, through the inverse of the status line's transform.
// None, with `refusal` giving the area's bounds in the same kind of
// coordinates, for a place outside the area (or without a placement).
std::optional<EyeSpot> PlacedSpot(const TypedPlace& place, QString& refusal);

// How the flight over imported data stands, for the status line: the height
// Fix height holds (none when it is off) and the speed, in metres.
struct FlightShown {
  std::optional<double> heldMetres;
  double metresASecond = 0;
};

// The flight's part of the status line: "held 120 m, 85 m/s".
QString FlightText(const FlightShown& flight);

// The map coordinates' system in full, as its EPSG code and name; empty
// without a usable placement.
QString WhereaboutsSystem();

}  // namespace Form1
