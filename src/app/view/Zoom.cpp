// Zoom.cpp - the zoom buttons' ladder of view sizes.
#include "app/Zoom.h"

#include <cmath>
#include <cstdlib>

#include "app/Controls.h"

namespace Form1 {

namespace {

constexpr double ZoomFactor = 1.2;

}  // namespace

// The size is kept in twips as a 32-bit float, the factor a 64-bit one.
int ScaledSide(int pixels, bool enlarge) {
  const float twips = static_cast<float>(pixels * TwipsPerPixel);
  const float scaled = static_cast<float>(enlarge ? twips * ZoomFactor : twips / ZoomFactor);
  return static_cast<int>(std::lrint(scaled / TwipsPerPixel));
}

QSize SizeAfterSteps(QSize start, int steps) {
  QSize size = start;
  for (int k = 0; k < std::abs(steps); ++k) {
    size = QSize(ScaledSide(size.width(), steps > 0), ScaledSide(size.height(), steps > 0));
  }
  return size;
}

QSize ZoomStep(ZoomLadder& ladder, QSize current, bool enlarge, const std::function<bool(QSize)>& fits) {
  if (current != ladder.shown) ladder = {current, 0, current};
  const int steps = ladder.steps + (enlarge ? 1 : -1);
  const QSize next = SizeAfterSteps(ladder.start, steps);
  const bool shrinks = next.width() < current.width() && next.height() < current.height();
  if (enlarge ? !fits(next) : !shrinks) return current;
  ladder.steps = steps;
  ladder.shown = next;
  return next;
}

}  // namespace Form1
