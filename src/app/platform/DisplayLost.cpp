// DisplayLost.cpp - a broken connection to the X display ends the run once.
//
// Every thread that talks to the server sees the break on its own: Qt's xcb
// plugin on the window's thread, when it next handles the server's events,
// warns "The X11 connection broke" and calls exit; Xlib, under Mesa's GLX on
// the render thread (or wherever GL swaps), calls its I/O error handler,
// whose default calls exit too. Two exits at once run the exit handlers
// twice, side by side, while the other thread still draws, and corrupt the
// heap. Here both ways end in one place: the first thread there writes the
// line and ends the process without running exit handlers; any other blocks
// until the process is gone.
#include "app/DisplayLost.h"

#include <QApplication>

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <string>

#include "app/Platform.h"

// NOTE: last, for Xlib's macros (None, KeyPress, ...) would break Qt's headers.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace Form1::Platform {

namespace {

// The connection watched, until the application object goes (xcb frees it
// when Qt closes the display).
std::atomic<xcb_connection_t*> Connection = nullptr;
std::string DisplayName;
QtMessageHandler Before = nullptr;
std::atomic_flag Ending = ATOMIC_FLAG_INIT;

// Why xcb gave the connection up, by its error code.
std::string Reason(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "the X server closed it, or its socket failed";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension it needs is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request longer than the server takes";
    case XCB_CONN_CLOSED_PARSE_ERR: return "the display name could not be parsed";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the server has no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED: return "passing a file descriptor failed";
    default: return "error " + std::to_string(code);
  }
}

[[noreturn]] void EndLost(int code) {
  if (Ending.test_and_set()) {
    for (;;) pause();  // another thread is ending the process
  }
  std::cerr << "quarvel: the connection to the display " << DisplayName << " was lost (" << Reason(code) << ")"
            << std::endl;
  End(1);
}

// xcb's error on the connection watched; 0 while it holds, or once it is
// no longer watched.
int ConnectionError() {
  xcb_connection_t* connection = Connection.load();
  return connection != nullptr ? xcb_connection_has_error(connection) : 0;
}

// Xlib's I/O error handler is process-wide; returning from it would end the
// run through Xlib's exit.
int OnIOError(Display*) {
  const int code = ConnectionError();
  EndLost(code != 0 ? code : XCB_CONN_ERROR);
}

#ifdef QUARVEL_HAVE_IO_ERROR_EXIT_HANDLER
// Called should the handler above ever be replaced by one that returns.
void OnIOErrorExit(Display* display, void*) { OnIOError(display); }
#endif

// Qt warns before its exit, on the thread that will call it: any message
// while the connection is broken is the last the run would give.
void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (const int code = ConnectionError(); code != 0) EndLost(code);
  Before(type, context, text);
}

void StopWatching() { Connection = nullptr; }

}  // namespace

void EndWhenDisplayLost(const QApplication& app) {
  const auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr || x11->connection() == nullptr) return;
  Connection = x11->connection();
  DisplayName = DisplayString(x11->display());
  qAddPostRoutine(StopWatching);  // run as the application object goes, before Qt closes the display
  // Over the handler that Qt set when it opened the display.
  XSetIOErrorHandler(OnIOError);
#ifdef QUARVEL_HAVE_IO_ERROR_EXIT_HANDLER
  XSetIOErrorExitHandler(x11->display(), OnIOErrorExit, nullptr);
#endif
  Before = qInstallMessageHandler(OnMessage);
}

}  // namespace Form1::Platform
