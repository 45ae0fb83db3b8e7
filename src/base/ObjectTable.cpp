// ObjectTable.cpp - the object table and the engine's other run-long state.
#include "base/ObjectTable.h"

namespace Motor {

ObjState Obj[ObjCount] = {};
std::int16_t KeysActive = 0;
float DayClock = 0.0f;

}  // namespace Motor
