// Startup.cpp - the engine's one-time start-up, run by the first frame tick.
#include "app/Panel.h"
#include "engine/Motor.h"

namespace Motor {

void InitEngine() {
  // Time of day from the clock slider: 500 of 1000 is noon.
  DayClock = static_cast<float>(Form1::panel().ScrollValue(4) / 1000.0 * 86400.0);

  // The viewer: 172 units above the zero level, looking along -z.
  ObjState& v = Obj[0];
  v.angleX = 0.0f;
  v.angleY = 0.0f;
  v.angleZ = 0.0f;
  v.x = 0.0f;
  v.y = -172.0f;
  v.z = 0.0f;
  v.speed = 0.05f;
}

}  // namespace Motor
