// ReaderWarnings.cpp - the image readers' warnings, kept for the thread that
// reads, through Qt's process-wide message handler and logging filter.
#include "image/ReaderWarnings.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Image {
namespace {

// How many ReaderWarnings are alive, on all threads; the first installs, the
// last puts back. Counted under `installing`, which no handler or filter
// takes: a filter runs under Qt's own lock, and either may log.
std::mutex installing;
int alive = 0;

// What was installed before. A handler or filter of ours may still run on
// another thread just after the last ReaderWarnings is gone, or be chained to
// by one installed over it, so these are kept, not cleared, on putting back.
std::atomic<QtMessageHandler> previousHandler{nullptr};
std::atomic<QLoggingCategory::CategoryFilter> previousFilter{nullptr};
// Whether the filter switches the readers' warnings on.
std::atomic<bool> switchingOn{false};

// Where this thread's readers' warnings go; null while none is kept.
thread_local std::vector<std::string>* keeping = nullptr;

bool FromReaders(const char* category) {
  static constexpr char Readers[] = "qt.gui.imageio";
  return category != nullptr && std::strncmp(category, Readers, sizeof Readers - 1) == 0;
}

void Filter(QLoggingCategory* category) {
  // Installing a filter runs it at once, before the previous one is known;
  // the categories then keep what they had.
  if (const QLoggingCategory::CategoryFilter previous = previousFilter.load()) previous(category);
  if (switchingOn.load() && FromReaders(category->categoryName())) category->setEnabled(QtWarningMsg, true);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (keeping != nullptr && type != QtFatalMsg) {
    keeping->push_back(text.toStdString());
  } else if (const QtMessageHandler previous = previousHandler.load()) {
    previous(type, context, text);
  } else {  // in the moment the first one installs, before the previous handler is known
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

// By the first ReaderWarnings, under `installing`.
void Install() {
  previousHandler = nullptr;
  previousFilter = nullptr;
  switchingOn = true;
  previousHandler = qInstallMessageHandler(Handle);
  previousFilter = QLoggingCategory::installFilter(Filter);
}

// By the last, under `installing`: a handler or filter installed over ours
// meanwhile stays.
void PutBack() {
  switchingOn = false;
  if (const auto current = QLoggingCategory::installFilter(previousFilter.load()); current != Filter) {
    QLoggingCategory::installFilter(current);
  }
  if (const QtMessageHandler current = qInstallMessageHandler(previousHandler.load()); current != Handle) {
    qInstallMessageHandler(current);
  }
}

}  // namespace

std::string FirstDamage(const std::vector<std::string>& warnings) {
  for (const std::string& said : warnings) {
    for (const JpegWarning& w : JpegWarnings) {
      if (said.find(w.text) == std::string::npos) continue;
      if (w.damage) return said;
      break;
    }
  }
  return {};
}

ReaderWarnings::ReaderWarnings() : outer_(keeping) {
  {
    const std::lock_guard<std::mutex> lock(installing);
    if (alive++ == 0) Install();
  }
  keeping = &heard_;
}

ReaderWarnings::~ReaderWarnings() {
  keeping = outer_;
  const std::lock_guard<std::mutex> lock(installing);
  if (--alive == 0) PutBack();
}

}  // namespace Image
