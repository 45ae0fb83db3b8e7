// DisplayLost.h - the end of the run when the connection to the X display
// breaks: one line on standard error and status 1, whichever thread sees it
// first, and no exit handler run (Qt and Xlib would each call exit, the
// window's thread and the render thread at once).
#pragma once

class QApplication;

namespace Form1::Platform {

// From now on a broken connection to `app`'s X display ends the program
// with "quarvel: the connection to the display NAME was lost (REASON)" and
// status 1. Nothing on any other platform.
void EndWhenDisplayLost(const QApplication& app);

}  // namespace Form1::Platform
