// Display.h - the application object, made only when there is a display to
// open the window on: without one the program says so in one line and ends
// with status 1, where Qt would abort with a core dump and advice to reinstall.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

namespace Form1::Platform {

// What the command line and the environment name for Qt to open the window on.
struct DisplaySetting {
  std::string platform;        // -platform NAME, else QT_QPA_PLATFORM; empty: Qt's default
  std::string display;         // -display NAME, else DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
};

DisplaySetting DisplaySettingOf(int argc, char** argv);

// Why the window has nowhere to go, told without trying; empty when Qt may
// try. Only the X platform, Qt's default, is judged here: any other platform
// named (offscreen, minimal, wayland, a list) is Qt's to open, and so is the
// default when a Wayland display is named, which Qt may take instead.
std::string MissingDisplay(const DisplaySetting& setting);

// The line that ends a run without a display, `reason` in brackets.
std::string NoDisplayLine(const std::string& reason);

// The application object on `argc` and `argv` (which must outlive it). When
// there is no display, or Qt cannot reach the one named, one line on standard
// error and status 1; Qt's messages while it opens the display are held back
// and, once it has, passed on as they came. On an X display, its loss from
// then on ends the run too (DisplayLost.h).
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);

}  // namespace Form1::Platform
