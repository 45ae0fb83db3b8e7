// Platform.h - the window platform's services: timers, yield, message box,
// error report, the end of the program, files and the program's folder.
//
// A thin layer on Qt. Nothing here knows the window's controls.
#pragma once

#include <QTimer>

#include <functional>
#include <string>

namespace Form1::Platform {

// An interval timer whose ticks never nest: a tick that falls due while the
// handler is still running (it may yield to the event loop) is dropped, not
// queued, so a long first tick never runs twice.
class IntervalTimer : public QTimer {
 public:
  IntervalTimer(QObject* parent, const char* name, int intervalMs, Qt::TimerType type, std::function<void()> handler);

  // One tick now, as the timer delivers it: dropped while a tick is running.
  void Fire();

 private:
  std::function<void()> handler_;
  bool running_ = false;
};

// Handles the pending window events, then returns.
void Yield();

// Before the application object is made. On X the window's pixels go to the
// server over the connection rather than through shared memory: with shared
// memory every repaint of pixels sent since the last round trip waits for
// one, and the loading bar repaints its right edge at every yield of the build.
void PrepareDisplay();

// Modal box with the text, the title (the application's name when empty) and
// an OK button only, no icon; returns when dismissed.
void MessageBox(const std::string& text, const std::string& title);

// One line "quarvel: <file>: <problem>" on standard error, and with `showBox`
// a message box naming the file and the problem.
void ReportError(const std::string& file, const std::string& problem, bool showBox);

// A message that names no one file: "quarvel: <text>" on standard error, and
// the text in a box.
void ReportMessage(const std::string& text);

// Ends the program at once with `status`, also from inside a nested event
// loop: standard output and error are flushed, nothing else runs or is released.
[[noreturn]] void End(int status);

// Whether anything of that name exists (links followed), relative to the
// working directory: a folder or a FIFO of that name is there, just unusable.
bool FileExists(const std::string& path);

// The folder of the executable, without a trailing separator; also before
// the application object is made.
std::string ProgramFolder();

// Tests replace what would stop the run. A message box hook receives the box
// instead of the user; an end hook must not return (throw from it).
// A tick hook (benchmarks) hears each interval timer's handler begin and end.
struct Hooks {
  std::function<void(const std::string& text, const std::string& title)> messageBox;
  std::function<void(int status)> end;
  std::function<void(const QTimer& timer, bool begins)> tick;
};
inline Hooks TestHooks;

}  // namespace Form1::Platform
