// ObjectTable.h - one entry of the object table: where an object stands and
// where it looks. A type only: the engine keeps the table, the frame is
// handed a copy of the viewer's entry.
#pragma once

namespace Motor {

// Seven 32-bit floats. The position is the translation applied to the scene,
// so the eye stands at (-x, -y, -z).
struct ObjState {
  float x, y, z;
  float angleX, angleY, angleZ;  // degrees
  float speed;                   // world units per command, before the speed factor
};

constexpr int ObjCount = 51;  // indices 0..50; entry 0 is the viewer

}  // namespace Motor
