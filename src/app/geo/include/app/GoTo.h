// GoTo.h - a place typed to go to, read from its text, and the default
// landscape's map position: where the eye goes for it. No PROJ: the
// placed data's inverse is in Whereabouts.h.
#pragma once

#include <QString>

#include <optional>

namespace Form1 {

// A place as typed: latitude and longitude with their hemispheres
// ("46.5 N 7.5 E", "7.5E, 46.5N"), or two bare numbers ("46.5, 7.5"), which
// are latitude and longitude, map coordinates or a map position by what the
// data has and what they can be.
struct TypedPlace {
  bool hemispheres = false;      // both numbers carried N/S and E/W
  double first = 0, second = 0;  // with hemispheres: latitude, longitude (south and west negative)
};

// The place `text` names; none, with `problem` set to one sentence, when it
// names none (not two numbers, a letter on one only, two latitudes).
std::optional<TypedPlace> ParsePlace(const QString& text, QString& problem);

// Whether a bare pair can be latitude and longitude.
bool CanBeLatLon(const TypedPlace& place);

// Where the eye goes, as the viewer's position is stored (negated): x, z.
struct EyeSpot {
  float x = 0, z = 0;
};

// The coarse map of the read-outs under the loading bar: 600 - X / 90 and
// 600 - Z / 90 of the stored position.
inline constexpr float MapCentre = 600.0f, MapStep = 90.0f;

// The default landscape's spot for a map position as the two read-outs show
// it; none, with `refusal` giving the grid's bounds in map position, for
// one off the grid or a latitude and longitude.
std::optional<EyeSpot> MapPositionSpot(const TypedPlace& place, QString& refusal);

}  // namespace Form1
