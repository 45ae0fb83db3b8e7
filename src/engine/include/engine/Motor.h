// Motor.h - the engine's start-up: the viewer's start values, the time of day
// from the slider, and the one-time start-up that the first frame tick runs.
#pragma once

#include <string>

#include "base/ObjectTable.h"

namespace Motor {

// The viewer at start-up: 172 units above the zero level, looking along -z.
constexpr ObjState ViewerStart = {0.0f, -172.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f};

// The time of day that the clock slider's value (0..1000) stands for, in
// seconds: the value / 1000 of a day, the division first.
inline float DayClockFromSlider(int value) { return static_cast<float>(value / 1000.0 * 86400.0); }

// The data folder the scene is read from, absolute, set before start-up;
// empty: `terrain` under the working directory.
inline std::string DataFolder;

// One-time start-up, run by the first frame tick: time of day, GL context,
// projection, lighting, the viewer's start values, fixed GL state, fog, then
// the scene's resources. Issues GL calls.
void InitEngine();

// Its first part: everything up to the scene's resources. Nothing yields.
void StartView();

// Its last part: the scene's textures and display lists, each
// loaded once, in the order the lists need them.
void LoadScene();

}  // namespace Motor
