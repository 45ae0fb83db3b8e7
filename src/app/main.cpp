// main.cpp - opens the one window; the timers and handlers do the rest.
#include <QApplication>

#include <memory>

#include "app/Display.h"
#include "app/Platform.h"
#include "app/Window.h"

int main(int argc, char* argv[]) {
  Form1::Platform::PrepareDisplay();
  const std::unique_ptr<QApplication> app = Form1::Platform::OpenApplication(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quarvel"));
  Form1::Window window;
  window.show();
  return QApplication::exec();
}
