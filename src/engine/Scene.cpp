// Scene.cpp - the scene's resources, loaded once at the end of start-up.
#include "engine/Motor.h"

namespace Motor {

void LoadScene() {}

}  // namespace Motor
