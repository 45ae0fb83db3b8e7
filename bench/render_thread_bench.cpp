// The real viewer with its frames on the render thread against the same
// viewer drawing on the window's thread, as the user runs it: the window
// shown, its own event loop and timers, the default data.
//
// Each run is a child process of its own (the viewer starts once per
// process), the path chosen by QUARVEL_RENDER_THREAD. Runs alternate in
// pairs, the order swapped every other pair (thread, window, window, thread,
// ...), and the frame-rate ratio is taken within each pair. A run measures,
// after a warm-up:
//   fps        frames shown per second over the measured span
//   gap        the median time from one tick's end to the next tick's start
//   tick       the median time the window's thread spends in a tick
//   plus_resize  a click on "+" posted from another thread (as the X server
//              would deliver it) to the GL surface's resize
//   plus_shown the same click to the end of the swap of the first frame
//              handed over after that resize
//
//   render_thread_bench [--pairs N]   N pairs of runs (default 4), the table and the ratio
//   render_thread_bench --child       one run on the path the environment says; prints its figures
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchScene.h"
#include "ChildRuns.h"
#include "app/Form1.h"
#include "app/GLView.h"
#include "app/Platform.h"
#include "app/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TargetRatio = 0.97;
constexpr int DefaultPairs = 4;
constexpr std::chrono::seconds WarmUp{3};
constexpr std::chrono::seconds Measured{8};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The real window, its frames counted where it presents them (on whichever
// thread draws) and its ticks timed through the timers' hook.
class WatchedWindow : public Form1::Window {
 public:
  std::atomic<int> swaps{0};
  std::atomic<int> watchedSwap{-1};      // the number of the frame to stamp
  std::atomic<std::int64_t> stamped{0};  // the end of its swap, steady clock ticks

  void PresentFrame(bool exposed) override {
    Window::PresentFrame(exposed);
    if (++swaps == watchedSwap) stamped = Clock::now().time_since_epoch().count();
  }
};

Clock::time_point FromCount(std::int64_t count) { return Clock::time_point(Clock::duration(count)); }

int Child(int argc, char** argv) {
  Form1::Platform::PrepareDisplay();
  QApplication app(argc, argv);
  if (!bench::HaveData()) {
    std::fprintf(stderr, "render_thread_bench: no default data; build the project first\n");
    return 2;
  }
  bench::WorkBeside(QUARVEL_DEFAULT_DATA);
  Form1::Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "render_thread_bench: box: %s\n", text.c_str());
    std::_Exit(3);
  };
  WatchedWindow window;

  std::vector<double> gaps, ticks;
  Clock::time_point tickBegan, tickEnded;
  bool measuring = false;
  // The "+" click: posted, the surface resized, then the first frame handed after it.
  Clock::time_point clickPosted, resized;
  std::mutex clickLock;
  bool awaitTick = false;
  Form1::Platform::TestHooks.tick = [&](const QTimer& timer, bool begins) {
    if (&timer != window.Timer1 || Form1::Started == 0) return;
    const Clock::time_point now = Clock::now();
    if (begins) {
      if (measuring && tickEnded != Clock::time_point{}) gaps.push_back(Ms(now - tickEnded));
      tickBegan = now;
      if (awaitTick) {
        awaitTick = false;
        window.watchedSwap = window.swaps + 1;  // this tick's frame
      }
    } else {
      tickEnded = now;
      if (measuring) ticks.push_back(Ms(now - tickBegan));
    }
  };

  window.show();
  QWindow* surface = nullptr;
  // The surface is there once start-up has made the context.
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (surface == nullptr && Form1::Started != 0) {
      surface = window.Pic1->gl().Surface();
      QObject::connect(surface, &QWindow::widthChanged, [&] {
        std::lock_guard<std::mutex> g(clickLock);
        if (clickPosted != Clock::time_point{} && resized == Clock::time_point{}) {
          resized = Clock::now();
          awaitTick = true;
        }
      });
    }
  });
  watch.start();

  int swapsAtStart = 0;
  Clock::time_point start;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(WarmUp), [&] {
    while (Form1::Started == 0) QCoreApplication::processEvents();
    measuring = true;
    swapsAtStart = window.swaps;
    start = Clock::now();
  });
  // The click, halfway through, from a thread of its own: it waits for
  // whatever the window's thread is doing, as a click from the X server does.
  std::thread clicker;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(WarmUp + Measured / 2), [&] {
    clicker = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(17));  // off the tick's beat
      const QPointF at(5, 5);
      {
        std::lock_guard<std::mutex> g(clickLock);
        clickPosted = Clock::now();
      }
      QCoreApplication::postEvent(window.Command1, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                                   Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(window.Command1, new QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                                                   Qt::NoButton, Qt::NoModifier));
    });
  });
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(WarmUp + Measured), [&] {
    const double seconds = Ms(Clock::now() - start) / 1000.0;
    const int frames = window.swaps - swapsAtStart;
    clicker.join();
    const Clock::time_point shown = window.stamped != 0 ? FromCount(window.stamped) : Clock::time_point{};
    std::printf("fps %.3f gap %.3f tick %.3f plus_resize %.3f plus_shown %.3f\n", frames / seconds, bench::Median(gaps),
                bench::Median(ticks), resized != Clock::time_point{} ? Ms(resized - clickPosted) : -1.0,
                shown != Clock::time_point{} ? Ms(shown - clickPosted) : -1.0);
    std::fflush(stdout);
    std::_Exit(0);
  });
  return app.exec();
}

constexpr const char* Names[] = {"fps", "gap", "tick", "plus_resize", "plus_shown"};

int Parent(const char* self, int pairs) {
  std::map<std::string, std::vector<double>> figures[2];  // window's thread, render thread
  std::vector<double> ratios;
  std::printf("%-4s %-7s %9s %9s %9s %12s %11s\n", "pair", "path", "fps", "gap ms", "tick ms", "+ resize ms",
              "+ shown ms");
  for (int pair = 0; pair < pairs; ++pair) {
    double fps[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const bool threaded = (pair % 2 == 0) == (k == 0);
      const auto run = bench::RunChild(self, nullptr, "fps",
                                       [threaded] { ::setenv("QUARVEL_RENDER_THREAD", threaded ? "1" : "0", 1); });
      if (!run) {
        std::fprintf(stderr, "render_thread_bench: a %s run failed\n", threaded ? "thread" : "window");
        return 1;
      }
      std::printf("%-4d %-7s", pair + 1, threaded ? "thread" : "window");
      std::printf(" %9.3f %9.3f %9.3f %12.3f %11.3f\n", run->at("fps"), run->at("gap"), run->at("tick"),
                  run->at("plus_resize"), run->at("plus_shown"));
      for (const char* name : Names) figures[threaded][name].push_back(run->at(name));
      fps[threaded] = run->at("fps");
    }
    ratios.push_back(fps[1] / fps[0]);
  }
  for (int threaded = 1; threaded >= 0; --threaded) {
    std::printf("median %-7s", threaded ? "thread" : "window");
    for (const char* name : Names) std::printf(" %s %.3f", name, bench::Median(figures[threaded][name]));
    std::printf("\n");
  }
  const double ratio = bench::Median(ratios);
  std::printf(
      "frame rate, render thread / window's thread: median %.3f (%.3f..%.3f) over %d pairs, target >= %.2f: %s\n",
      ratio, *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), pairs,
      TargetRatio, ratio >= TargetRatio ? "met" : "NOT met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv);
  int pairs = DefaultPairs;
  if (argc > 2 && std::strcmp(argv[1], "--pairs") == 0) pairs = std::max(1, std::atoi(argv[2]));
  return Parent(argv[0], pairs);
}
