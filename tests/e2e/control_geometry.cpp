// control_geometry NAME... - where the real main window puts its controls,
// for the end-to-end cases to click and crop by name rather than by number.
// Prints one line per name, "NAME X Y WIDTH HEIGHT": the control's place in
// the window's client area, in the device pixels that X input and screenshots
// count (the unscaled layout times the device pixel ratio, so the same
// QT_SCALE_FACTOR as the viewer's gives the viewer's numbers).
//
// The window is built as the viewer builds it, with its timers held, so no
// engine starts and no GL context is made; it is never shown, as every
// control has its place from construction on. Runs on any Qt platform,
// QT_QPA_PLATFORM=offscreen included, in a fraction of a second.
// Exits 1, naming it, when a name is no shown control of the window.
#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdio>

#include "app/Window.h"

namespace {

int Device(double logical, double ratio) { return static_cast<int>(std::lround(logical * ratio)); }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList names = QApplication::arguments().mid(1);
  if (names.isEmpty()) {
    std::fprintf(stderr, "usage: control_geometry NAME...  (the controls' names, e.g. Pic1 Command1)\n");
    return 2;
  }
  Form1::Window window(Form1::Window::Timers::Held);
  const double ratio = window.devicePixelRatioF();
  for (const QString& name : names) {
    const QByteArray n = name.toUtf8();
    auto* control = window.findChild<QWidget*>(name);
    if (control == nullptr) {
      std::fprintf(stderr, "control_geometry: no control named %s in the window\n", n.constData());
      return 1;
    }
    // Hidden when the window opens: nothing there to click or to see.
    if (!control->isVisibleTo(&window)) {
      std::fprintf(stderr, "control_geometry: the control %s is hidden in the window\n", n.constData());
      return 1;
    }
    const QPoint at = control->mapTo(&window, QPoint(0, 0));
    std::printf("%s %d %d %d %d\n", n.constData(), Device(at.x(), ratio), Device(at.y(), ratio),
                Device(control->width(), ratio), Device(control->height(), ratio));
  }
  return 0;
}
