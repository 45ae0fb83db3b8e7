// StatusLine.h - the status line under the loading bar: where the eye is on
// the earth (Whereabouts.h) and what the viewer last did that the user should
// hear of (a picture saved, or why not), shown and announced to assistive
// technology as a status bar's text. It is hidden while empty.
#pragma once

#include <QString>

#include "app/GoTo.h"

#include "base/HeightMap.h"
#include "base/ObjectTable.h"
#include "engine/Scene.h"

namespace Form1 {

// Shows `text` in the status line, in place of what it showed, and tells
// assistive technology the text changed; an empty text hides the line.
// The line has room for two rows, and breaks the text between words; a text
// that even so would not fit is cut short in its middle, and shown whole in
// the line's tool tip and accessible description. `detail`, what the line
// has no room for, is its tool tip and description too, after that text
// (none when both are empty). On the window's thread.
void ShowStatus(const QString& text, const QString& detail = {});

// Where the eye `viewer` is on the earth, over `heights`, followed by
// `flight` (FlightText), in the status line when either changed since it was
// last shown (Whereabouts.h); a message shown in between stays until one
// does. Nothing without a place on the earth. On the frame tick.
void ShowWhereabouts(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights, const QString& flight);
// Forgets what was shown, for the placement of a new data folder.
void ForgetWhereaboutsShown();

// The coarse map position of the default landscape, one step to 90 world
// units, of the eye's world x or z.
inline float MapPosition(float world) { return MapCentre - world / MapStep; }

// Where the eye `viewer` is over `heights`, in words for a screen reader:
// the place on the earth, the height above sea level and above the ground,
// and the heading; over a landscape with no place on the earth, the map
// position, the height and the heading.
QString WhereaboutsInWords(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights);

// The vertical exaggeration of the heights drawn, as the status line shows
// it: "x2", "x0.5".
QString ExaggerationText(double factor);
// Says, once, that the heights of `scene`, just swapped in, are drawn at
// its exaggeration, with the eye `viewer` over them; the whereabouts come
// back when the eye's place changes.
void AnnounceExaggeration(const Motor::ObjState& viewer, const Motor::Scene& scene);
// Says `factor` would not fit the heights, which stay at `kept`.
void RefuseExaggeration(double factor, double kept);

}  // namespace Form1
