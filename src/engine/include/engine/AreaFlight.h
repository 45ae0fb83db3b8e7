// AreaFlight.h - flying over imported data by measured time: the speed in
// world units a second, the height Fix height holds above the ground under
// the eye, and the keys that change them. The default landscape has none of
// this and keeps its one step a frame (Movement.h). No GL.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/HeightMap.h"
#include "base/ObjectTable.h"
#include "engine/AreaFit.h"
#include "engine/Scene.h"

namespace Motor {

// The longest time one tick moves for: after a stall (a slow frame, a
// dragged window) the eye goes on from where it was rather than jumping.
constexpr float LongestTickSeconds = 0.25f;
constexpr float FastFactor = 5;  // right Shift, held

struct AreaFlight {
  AreaFit fit;
  float speed = 0;       // world units a second, before right Shift
  float heldHeight = 0;  // above the ground under the eye, in world units, while Fix height is on

  double MetresASecond() const { return speed * fit.metresAcross; }
  double HeldMetres() const { return heldHeight * fit.metresUp; }
};

// The flight over `scene` at its first speed and held height, when the scene
// has a fit; none otherwise.
std::optional<AreaFlight> FlightOver(const Scene& scene);

// The same flight over `scene`, its heights drawn anew (another exaggeration):
// the fit taken again, the speed kept, and the held height kept in metres.
void Refit(AreaFlight& flight, const Scene& scene);

// The time one tick moves for, in seconds: `elapsed` since the last tick,
// clamped to 0..LongestTickSeconds.
float TickSeconds(std::chrono::steady_clock::duration elapsed);

// One steering command held for `seconds` (fast: right Shift). The moves go
// where MoveObject's go, speed * seconds far. While Fix height holds the
// eye, rising and sinking change the held height instead, by a factor a
// second and never below the near plane.
void FlyFor(AreaFlight& flight, ObjState& eye, std::int16_t command, float seconds, bool fast, bool heightFixed);

// "+" and "-": the speed doubled or halved, within a range about the first.
void ChangeSpeed(AreaFlight& flight, bool faster);

// The stored y that holds the eye flight.heldHeight above the ground under
// it (column 1023 - x, row 1023 - z of the stored, negated position).
float HeldY(const AreaFlight& flight, const ObjState& eye, const Terrain::HeightGrid& heights);

}  // namespace Motor
