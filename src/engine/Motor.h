// Motor.h - the engine: the object table, the movement commands and start-up.
//
// Module state lives here for the whole run; the other units read and write
// it directly (Obj[0] is the viewer). Nothing here draws; InitEngine issues GL
// calls through the GL and terrain units.
#pragma once

#include <cstdint>

namespace Motor {

// One entry of the object table: seven 32-bit floats. The position is the
// translation applied to the scene, so the eye stands at (-x, -y, -z).
struct ObjState {
  float x, y, z;
  float angleX, angleY, angleZ;  // degrees
  float speed;                   // world units per command, before the speed factor
};

constexpr int ObjCount = 51;  // indices 0..50; entry 0 is the viewer

enum MoveCommand : std::int16_t {
  MoveForward = 1,
  MoveBackward = 2,
  MoveLeft = 3,
  MoveRight = 4,
  MoveUp = 5,
  MoveDown = 6,
  MoveNorth = 10,
  MoveSouth = 11,
  MoveWest = 12,
  MoveEast = 13,
};

extern ObjState Obj[ObjCount];
extern std::int16_t KeysActive;  // set by the view's first focus, never cleared
extern float DayClock;           // time of day in seconds; no wrap

// The time of day that the clock slider's value (0..1000) stands for, in
// seconds: the value / 1000 of a day, the division first.
inline float DayClockFromSlider(int value) { return static_cast<float>(value / 1000.0 * 86400.0); }

// Applies one movement command to Obj[index]. Samples right Shift on every
// call (factor 50, else 10). Throws std::out_of_range for an index outside
// 0..50, before anything is read or changed; unknown commands change nothing.
void MoveObject(std::int16_t index, std::int16_t command);

// Arcsine in radians that absorbs its failures: 9999999 for |x| >= 1.
float ArcSin(float x);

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
