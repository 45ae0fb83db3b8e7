// Motor.h - the engine's start-up: the flight's state, the viewer's start
// values, the time of day from the slider, and the view's fixed GL state.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "base/ObjectTable.h"
#include "engine/AreaFlight.h"
#include "gl/OGL1.h"

namespace Motor {

// The viewer at start-up: 172 units above the zero level, looking along -z.
constexpr ObjState ViewerStart = {0.0f, -172.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f};

// The view's projection, set once at start-up: its vertical field in
// degrees, and the near and far planes in world units.
constexpr double FieldOfViewY = 55.0;
constexpr double NearPlane = 1.0, FarPlane = 32000.0;

// The time of day that the clock slider's value (0..1000) stands for, in
// seconds: the value / 1000 of a day, the division first.
inline float DayClockFromSlider(int value) { return static_cast<float>(value / 1000.0 * 86400.0); }

// What a flight keeps from tick to tick: the object table (entry 0 is the
// viewer), whether the keys steer, the time of day, the frame counters, and
// over imported data the flight by time.
struct Flight {
  std::array<ObjState, ObjCount> Obj{};
  std::int16_t KeysActive = 0;  // set by the view's first focus, never cleared
  float DayClock = 0.0f;        // time of day in seconds; no wrap
  OGL1::FrameCounters counters;
  std::optional<AreaFlight> area;  // none: one step a frame
  std::optional<std::chrono::steady_clock::time_point> lastTick;
};

// What start-up reads of the window.
struct StartControls {
  int dayClockSlider = 500;                      // the clock slider, 0..1000 of a day
  std::int32_t pixelWidth = 0, pixelHeight = 0;  // the view, in device pixels
  OGL1::LightingBars lighting;
};

// The first part of start-up, once the view's context is current: the time
// of day, the projection, lighting, the viewer's start values, fixed GL
// state and the fog. Nothing is read from a file. GL.
void StartView(Flight& flight, const StartControls& controls);

}  // namespace Motor
