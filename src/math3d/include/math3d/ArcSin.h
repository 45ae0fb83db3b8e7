// ArcSin.h - an arcsine that absorbs its own failures. No GL.
#pragma once

namespace Motor {

// Arcsine in radians: 9999999 for |x| >= 1 (and NaN).
float ArcSin(float x);

}  // namespace Motor
