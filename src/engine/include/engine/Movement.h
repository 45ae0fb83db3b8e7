// Movement.h - the movement commands on the object table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/ObjectTable.h"

namespace Motor {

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

// Moves `o` by `distance` world units with `command`: along the world axes,
// or along the view, turned by its angles. Unknown commands change nothing.
void MoveBy(ObjState& o, std::int16_t command, float distance);

// Applies one movement command to entry `index` of the table. Samples right
// Shift on every call (factor 50, else 10). Throws std::out_of_range for an
// index outside 0..50, before anything is read or changed; unknown commands
// change nothing.
void MoveObject(std::array<ObjState, ObjCount>& table, std::int16_t index, std::int16_t command,
                const std::function<bool()>& rightShift);

}  // namespace Motor
