// AreaFlight.cpp - the moves, the held height and the speed of a flight by time.
#include "engine/AreaFlight.h"

#include <algorithm>
#include <cmath>

#include "engine/Movement.h"
#include "format/DataFormat.h"
#include "math3d/Math3D.h"

namespace Motor {
namespace {

constexpr float HeldHeightRate = 2;    // the held height doubles (or halves) in a second of Page Up (Down)
constexpr float LowestHeldHeight = 1;  // the near plane: any lower and the ground under the eye is cut away
constexpr int SpeedSteps = 8;          // "+" and "-" reach 2^8 times the first speed either way

}  // namespace

std::optional<AreaFlight> FlightOver(const Scene& scene) {
  const std::optional<AreaFit>& fit = scene.fit;
  if (!fit) return std::nullopt;
  return AreaFlight{*fit, SpeedOver(*fit), std::max(FixedHeightOver(*fit), LowestHeldHeight)};
}

void Refit(AreaFlight& flight, const Scene& scene) {
  const std::optional<AreaFit>& fit = scene.fit;
  if (!fit) return;
  const double held = flight.HeldMetres();
  flight.fit = *fit;
  flight.heldHeight = static_cast<float>(held / fit->metresUp);
}

float TickSeconds(std::chrono::steady_clock::duration elapsed) {
  const float seconds = std::chrono::duration<float>(elapsed).count();
  return std::clamp(seconds, 0.0f, LongestTickSeconds);
}

void FlyFor(AreaFlight& flight, ObjState& eye, std::int16_t command, float seconds, bool fast, bool heightFixed) {
  const float factor = fast ? FastFactor : 1;
  if (heightFixed && (command == MoveUp || command == MoveDown)) {
    const float rate = command == MoveUp ? HeldHeightRate : 1 / HeldHeightRate;
    flight.heldHeight = std::max(flight.heldHeight * std::pow(rate, seconds * factor), LowestHeldHeight);
    return;
  }
  MoveBy(eye, command, flight.speed * factor * seconds);
}

void ChangeSpeed(AreaFlight& flight, bool faster) {
  const float first = SpeedOver(flight.fit);
  const float reach = std::ldexp(1.0f, SpeedSteps);
  flight.speed = std::clamp(faster ? flight.speed * 2 : flight.speed / 2, first / reach, first * reach);
}

float HeldY(const AreaFlight& flight, const ObjState& eye, const Terrain::HeightGrid& heights) {
  constexpr auto Centre = static_cast<float>(Format::CentreSample);
  return Math3D::GroundHeight(heights, Centre - eye.x, Centre - eye.z) - flight.heldHeight;
}

}  // namespace Motor
