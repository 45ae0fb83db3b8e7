// Movement.cpp - the movement commands on the object table.
#include "engine/Movement.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Motor {

namespace {

// One rounding of a 64-bit result to 32 bits, kept out of line so that the
// rounding happens in every build. Inlined, an optimiser may pack two 64-bit
// results into one vector, narrow the pair to float and widen it straight
// back for the next products, and then fold that narrow-and-widen away as if
// it were exact: the next rotation then works on the unrounded values, and
// the last bit of a move changes when the roll is not 0. A float that comes
// back from a call is a float; nothing can fold it into the double it came from.
[[gnu::noinline]] float Single(double value) { return static_cast<float>(value); }

// Degrees to radians with the engine's own divisor (57.2, not 57.29578):
// directions of travel act as if every angle were about 0.17 % larger.
float ToRadians(float degrees) { return Single(degrees / 57.2); }

}  // namespace

void MoveBy(ObjState& o, std::int16_t command, float s) {
  float dx = 0.0f, dz = 0.0f;
  switch (command) {
    // Along the world axes, whatever the angles.
    case MoveUp: o.y = o.y - s; return;
    case MoveDown: o.y = o.y + s; return;
    case MoveNorth: o.z = o.z + s; return;
    case MoveSouth: o.z = o.z - s; return;
    case MoveWest: o.x = o.x + s; return;
    case MoveEast: o.x = o.x - s; return;
    // Along the view.
    case MoveForward: dz = s; break;
    case MoveBackward: dz = -s; break;
    case MoveLeft: dx = s; break;
    case MoveRight: dx = -s; break;
    default: return;  // not a command
  }
  const float dy = 0.0f;

  // Turn the local step about z, then x, then y. Sines and cosines in 64-bit,
  // every rotated component rounded to 32 bits (through Single, see above).
  const double a = ToRadians(o.angleX), b = ToRadians(o.angleY), c = ToRadians(o.angleZ);
  const float x1 = Single(dx * std::cos(c) - dy * std::sin(c));
  const float y1 = Single(dx * std::sin(c) + dy * std::cos(c));
  const float z1 = dz;
  const float y2 = Single(y1 * std::cos(a) - z1 * std::sin(a));
  const float z2 = Single(y1 * std::sin(a) + z1 * std::cos(a));
  const float x2 = x1;
  const float x3 = Single(x2 * std::cos(b) - z2 * std::sin(b));
  const float z3 = Single(x2 * std::sin(b) + z2 * std::cos(b));

  o.x = o.x + x3;
  o.y = o.y - y2;  // the stored y is the eye's height negated
  o.z = o.z + z3;
}

void MoveObject(std::array<ObjState, ObjCount>& table, std::int16_t index, std::int16_t command,
                const std::function<bool()>& rightShift) {
  // Shift is sampled on every call, so each command of a tick sees it anew.
  const float factor = rightShift() ? 50.0f : 10.0f;
  if (index < 0 || index >= ObjCount) {
    throw std::out_of_range("MoveObject: object index " + std::to_string(index) + " outside 0.." +
                            std::to_string(ObjCount - 1));
  }
  ObjState& o = table[static_cast<std::size_t>(index)];
  MoveBy(o, command, o.speed * factor);
}

}  // namespace Motor
