// ObjectTable.h - the object table and the engine's other run-long state. State
// only, in the bottom unit: the engine moves the viewer, the frame reads its entry.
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

extern ObjState Obj[ObjCount];
extern std::int16_t KeysActive;  // set by the view's first focus, never cleared
extern float DayClock;           // time of day in seconds; no wrap

}  // namespace Motor
