// Platform.cpp - the platform services on Qt.
#include "app/Platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

namespace Form1::Platform {

IntervalTimer::IntervalTimer(QObject* parent, const char* name, int intervalMs, Qt::TimerType type,
                             std::function<void()> handler)
    : QTimer(parent), handler_(std::move(handler)) {
  setObjectName(QString::fromLatin1(name));
  setInterval(intervalMs);
  setTimerType(type);
  connect(this, &QTimer::timeout, this, [this] { Fire(); });
}

void IntervalTimer::Fire() {
  if (running_) return;
  // The destructor clears running_ even when the handler throws; otherwise the timer would drop
  // every later tick.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(running_);
  if (TestHooks.tick) TestHooks.tick(*this, true);
  handler_();
  if (TestHooks.tick) TestHooks.tick(*this, false);
}

void Yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PrepareDisplay() {
  // Read once, when the connection opens; a value the user set is kept.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

void MessageBox(const std::string& text, const std::string& title) {
  const QString caption = title.empty() ? QCoreApplication::applicationName() : QString::fromStdString(title);
  if (TestHooks.messageBox) {
    // The hook gets the title after the fallback, so an empty title arrives as the application's
    // name.
    TestHooks.messageBox(text, caption.toStdString());
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, caption, QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void ReportError(const std::string& file, const std::string& problem, bool showBox) {
  // The line is out before the box opens, since the box holds the caller until it is dismissed.
  std::cerr << "quarvel: " << file << ": " << problem << std::endl;
  if (showBox) MessageBox(file + "\n\n" + problem, std::string());
}

void ReportMessage(const std::string& text) {
  std::cerr << "quarvel: " << text << std::endl;
  MessageBox(text, std::string());
}

void End(int status) {
  if (TestHooks.end) TestHooks.end(status);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // _Exit runs no static destructors and no atexit handlers, so buffered output would be lost
  // without the three flushes above.
  std::_Exit(status);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // With the error code overload, a path that cannot be examined reads as absent instead of
  // throwing.
  return std::filesystem::exists(path, ec);
}

std::string ProgramFolder() {
  // applicationDirPath needs the application object; before there is one, the /proc/self/exe link
  // names the executable. A link that cannot be read gives an empty path, and so an empty string.
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath().toStdString();
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

}  // namespace Form1::Platform
