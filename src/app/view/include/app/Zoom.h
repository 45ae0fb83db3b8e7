// Zoom.h - the sizes that "+" and "-" step the view through. No GL.
//
// Each step scales both sides by 1.2 in twips, as the panel has always sized
// the view, and rounds them to whole pixels. Rounding does not undo itself:
// 417 / 1.2 = 347.5 is shown as 348, and 348 x 1.2 as 418. So the steps form
// a ladder from the size the view had when the buttons were first used: a
// step down, then up, lands on the rung it left, whatever the rounding did.
#pragma once

#include <QSize>

#include <functional>

namespace Form1 {

// One side after one step up ("+", `enlarge`) or down ("-").
int ScaledSide(int pixels, bool enlarge);

// The view's size `steps` steps up from `start` (down when negative), each
// step from the size the one before gave.
QSize SizeAfterSteps(QSize start, int steps);

// Where the view stands on the ladder. `shown` is the size the last step
// gave: a view sized otherwise since starts a ladder of its own.
struct ZoomLadder {
  QSize start;
  int steps = 0;
  QSize shown;
};

// The view's size after one "+" (`enlarge`) or "-" from `current`; `current`
// itself when the step is refused. "+" is refused when `fits` refuses the
// larger size; "-" when a side would not shrink (2 pixels / 1.2 rounds back
// to 2): a step that changed nothing would have to be climbed back, and "+"
// would seem to do nothing.
QSize ZoomStep(ZoomLadder& ladder, QSize current, bool enlarge, const std::function<bool(QSize)>& fits);

}  // namespace Form1
