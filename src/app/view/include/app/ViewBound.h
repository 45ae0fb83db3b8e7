// ViewBound.h - how large the "+" button may make the view. No GL.
#pragma once

#include <QSize>

#include <cmath>

namespace Form1 {

// Whether a view of `next` logical pixels fits on `screen` (logical pixels,
// the screen the window is on; empty when there is none) and within GL's
// largest viewport `glLimit`, which counts device pixels, `ratio` of them to
// a logical pixel (empty before the GL context exists: no limit yet).
inline bool ViewFits(QSize next, QSize screen, QSize glLimit, double ratio) {
  if (!screen.isEmpty() && (next.width() > screen.width() || next.height() > screen.height())) return false;
  if (glLimit.isEmpty()) return true;
  return std::lround(next.width() * ratio) <= glLimit.width() && std::lround(next.height() * ratio) <= glLimit.height();
}

}  // namespace Form1
