// Announce.h - what a screen reader hears of the viewer besides the control
// it visits: a discrete event (a picture saved, a file opened or refused, a
// speed or exaggeration step, a go-to done) said once, and the read-outs and
// the status line, which change on every frame, told to assistive technology
// at a pace a reader can follow. The screen still shows every frame. No GL.
#pragma once

#include <QString>

class QWidget;

namespace Form1 {

// Says `text` to a screen reader now, whatever has the focus: a notification
// of the window's that shows itself with `text` as its name. On the window's
// thread; nothing before the window is made.
void Announce(const QString& text);

// How often, at most, a control's text changes reach assistive technology:
// a change in between is kept back, and one change from what was last told
// to what the control shows is told at the end of the interval. Not for a
// box that has the focus and can be typed into: its echo comes at once.
constexpr int ToldChangesPerSecond = 2;

// Puts the pace above on every control of the window, and makes the
// notification that Announce shows (a child of `window`, drawn nowhere).
void PaceAccessibility(QWidget* window);

}  // namespace Form1
