// Start-up as the user waits for it: the real window, shown, with its own event
// loop and timers, from the first tick (Timer1 firing, which runs start-up) to
// the first frame presented (the first buffer swap after start-up): the GL
// context's creation, the real yields and loading-bar repaints included.
//
// Its baseline is the same kind of window whose first tick makes the same
// context and does the bare work: the same files read, the same textures
// uploaded, the same vertex stream (computed before the tick) compiled in one
// go into list 1 with no yields and no bar, the sky dome, and then the tick's
// frame presented.
//
// The viewer starts once per process (Started is never cleared, and the
// window, its GL surface and context belong to the run), so every run is a
// child process of this benchmark, started fresh and timed inside itself.
// Runs alternate real and bare in pairs, the order swapped every other pair
// (real, bare, bare, real, ...), and the ratio is taken within each pair.
//
// With --quiet each pair gets a third run, the program's start-up whose yields
// do nothing (no events, no repaints): what the yields cost, directly and
// through what they leave behind, and what remains without them.
//
//   window_startup_bench [--pairs N] [--quiet]  N pairs of runs (default 6), the table and the ratio
//   window_startup_bench --child MODE           one run, MODE real, bare or quiet; prints its figures
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QOpenGLContext>
#include <QWindow>

#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "ChildRuns.h"
#include "app/Form1.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "terrain/HeightMapStore.h"
#include "terrain/Mesh.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Mode { Real, Bare, Quiet };
constexpr const char* ModeNames[] = {"real", "bare", "quiet"};

constexpr double TargetRatio = 1.15;
constexpr int DefaultPairs = 6;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What one run measures, in milliseconds unless counted.
struct RunFigures {
  double total = 0;     // first tick to the first frame presented
  double context = 0;   // choosing the format, the surface, the context, binding it
  double inYields = 0;  // inside the build's yields: the events, the bar's repaints
  double longestYield = 0;
  double rebinding = 0;      // taking the context back after each yield
  double settingBar = 0;     // setting the bar's width before each yield
  double repaintYields = 0;  // inside the yields that repainted the bar
  double exposeWait = 0;     // bare and quiet: until the new surface can show a frame
  double beforeBuild = 0;    // the first tick to the first yield (the bare build's end)
  double betweenYields = 0;  // the strips' work from the first yield to the last
  double buildTail = 0;      // the last yield (the bare build's end) to the frame's start
  double frame = 0;          // the frame: its start to the end of its swap
  int yields = 0;
  int barRepaints = 0;  // paint events of the bar's fill during the run
  int depthBits = 0, stencilBits = 0;
};

// The real window, watched: its first tick stamped as the timer delivers it,
// its yields, context calls and swaps timed; the first swap after start-up
// ends the run. In bare mode the first tick does the bare start-up before the
// tick goes on with start-up already done.
class TimedWindow : public Form1::Window {
 public:
  TimedWindow(Mode mode, std::vector<Terrain::MeshVertex> stream) : mode_(mode), stream_(std::move(stream)) {
    Timer1->installEventFilter(this);
    Shape2->installEventFilter(this);
  }

  void Yield() override {
    const Clock::time_point start = Clock::now();
    if (figures_.yields == 0) {
      firstYield_ = start;
      figures_.beforeBuild = Ms(start - firstTick_);
    }
    const int repaints = figures_.barRepaints;
    if (mode_ != Mode::Quiet) Window::Yield();
    const Clock::time_point end = Clock::now();
    if (figures_.barRepaints != repaints) figures_.repaintYields += Ms(end - start);
    ++figures_.yields;
    figures_.inYields += Ms(end - start);
    figures_.longestYield = std::max(figures_.longestYield, Ms(end - start));
    lastStep_ = end;
  }
  int ChoosePixelFormat(Form1::Handle dc, const Form1::PixelFormatRequest& request) override {
    contextStart_ = Clock::now();
    return Window::ChoosePixelFormat(dc, request);
  }
  bool MakeCurrent(Form1::Handle dc, Form1::Handle rc) override {
    const Clock::time_point start = Clock::now();
    const bool ok = Window::MakeCurrent(dc, rc);
    if (!contextBound_) {
      contextBound_ = true;
      figures_.context = Ms(Clock::now() - contextStart_);
    } else if (figures_.yields > 0) {
      figures_.rebinding += Ms(Clock::now() - start);
    }
    return ok;
  }
  void SetShape2Width(float twips) override {
    const Clock::time_point start = Clock::now();
    Window::SetShape2Width(twips);
    figures_.settingBar += Ms(Clock::now() - start);
  }
  // The frame's first call on the panel.
  void SetText16(float value) override {
    if (frameStart_ == Clock::time_point{}) {
      if (mode_ == Mode::Quiet) WaitForExpose();
      frameStart_ = Clock::now();
    }
    Window::SetText16(value);
  }
  void SwapBuffers(Form1::Handle dc) override {
    if (!Surface()->isExposed()) Fail("the first frame's surface is not exposed: nothing would be shown");
    Window::SwapBuffers(dc);
    const Clock::time_point end = Clock::now();
    figures_.total = Ms(end - firstTick_);
    figures_.frame = Ms(end - frameStart_);
    figures_.buildTail = Ms(frameStart_ - lastStep_) - figures_.exposeWait;
    if (figures_.yields > 0) figures_.betweenYields = Ms(lastStep_ - firstYield_) - figures_.inYields;
    const QSurfaceFormat got = QOpenGLContext::currentContext()->format();
    figures_.depthBits = got.depthBufferSize();
    figures_.stencilBits = got.stencilBufferSize();
    Print();
    std::fflush(stdout);
    std::_Exit(0);  // the run is over: nothing of the window needs to be released
  }

  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "window_startup_bench: %s\n", why);
    std::_Exit(2);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == Shape2 && event->type() == QEvent::Paint && ticked_) ++figures_.barRepaints;
    if (watched == Timer1 && event->type() == QEvent::Timer && !ticked_) {
      ticked_ = true;
      firstTick_ = Clock::now();
      if (mode_ == Mode::Bare) BareStartUp();
    }
    return Window::eventFilter(watched, event);
  }

 private:
  QWindow* Surface() { return reinterpret_cast<QWindow*>(Pic1hDC()); }

  void BareStartUp() {
    Motor::StartView();
    bench::BaselineStartUp(stream_);
    lastStep_ = Clock::now();
    figures_.beforeBuild = Ms(lastStep_ - firstTick_);
    WaitForExpose();
    Form1::Started = 1;  // the tick goes on with its frame
  }

  // The program's yields let the new surface's expose arrive; without them
  // nothing ran the events yet, and a surface not exposed shows no frame.
  void WaitForExpose() {
    const Clock::time_point start = Clock::now();
    while (!Surface()->isExposed()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    figures_.exposeWait = Ms(Clock::now() - start);
  }

  void Print() const {
    const RunFigures& f = figures_;
    std::printf(
        "total %.3f context %.3f before_build %.3f in_yields %.3f longest_yield %.3f rebinding %.3f between_yields "
        "%.3f "
        "build_tail %.3f expose_wait %.3f frame %.3f yields %d bar_repaints %d setting_bar %.3f repaint_yields %.3f "
        "depth %d "
        "stencil %d\n",
        f.total, f.context, f.beforeBuild, f.inYields, f.longestYield, f.rebinding, f.betweenYields, f.buildTail,
        f.exposeWait, f.frame, f.yields, f.barRepaints, f.settingBar, f.repaintYields, f.depthBits, f.stencilBits);
  }

  Mode mode_;
  std::vector<Terrain::MeshVertex> stream_;
  bool ticked_ = false, contextBound_ = false;
  Clock::time_point firstTick_, contextStart_, firstYield_, lastStep_, frameStart_;
  RunFigures figures_;
};

int Child(int argc, char** argv, Mode mode) {
  Form1::Platform::PrepareDisplay();  // as the program does, before its application object
  QApplication app(argc, argv);
  bench::DataFolder data;
  if (!data.ok()) TimedWindow::Fail("no default data; build the project first");
  Form1::Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "window_startup_bench: box: %s\n", text.c_str());
    std::_Exit(3);
  };
  std::vector<Terrain::MeshVertex> stream;
  if (mode == Mode::Bare) {
    Terrain::LoadHeightMap("terrain/heightmap.raw");
    stream = Terrain::VertexStream();
    // Back to the program's start state: the bare start-up stores the samples itself.
    std::fill(std::begin(Terrain::HeightMap), std::end(Terrain::HeightMap), std::int16_t{0});
  }
  TimedWindow window(mode, std::move(stream));
  window.show();
  return app.exec();  // the first frame ends the run
}

void PrintSpread(const std::vector<double>& v) {
  std::printf(" %9.3f (%9.3f..%9.3f)", bench::Median(v), *std::min_element(v.begin(), v.end()),
              *std::max_element(v.begin(), v.end()));
}

// The figures of a run, in the order printed: name, column heading.
constexpr std::pair<const char*, const char*> Columns[] = {{"total", "total ms"},
                                                           {"context", "context"},
                                                           {"before_build", "pre-build"},
                                                           {"in_yields", "in yields"},
                                                           {"between_yields", "strips"},
                                                           {"build_tail", "tail"},
                                                           {"expose_wait", "expose"},
                                                           {"frame", "frame"},
                                                           {"yields", "yields"},
                                                           {"bar_repaints", "repaints"},
                                                           {"repaint_yields", "rep.yield"},
                                                           {"setting_bar", "set bar"},
                                                           {"longest_yield", "max yield"},
                                                           {"rebinding", "rebind"}};

int Parent(const char* self, int pairs, bool quiet) {
  std::map<std::string, std::vector<double>> figures[3];  // by mode
  std::vector<double> ratios, quietRatios;
  std::printf("%-4s %-5s", "pair", "run");
  for (const auto& [name, heading] : Columns) std::printf(" %9s", heading);
  std::printf(" %s\n", "depth/stencil bits");
  for (int i = 0; i < pairs; ++i) {
    // Real and bare swap places every other pair; a quiet run goes between them.
    std::vector<Mode> order = {Mode::Real, Mode::Bare};
    if (i % 2 == 1) std::swap(order[0], order[1]);
    if (quiet) order.insert(order.begin() + 1, Mode::Quiet);
    double total[3] = {0, 0, 0};
    for (const Mode mode : order) {
      const int m = static_cast<int>(mode);
      const auto got = bench::RunChild(self, ModeNames[m], "total");
      if (!got) {
        std::fprintf(stderr, "window_startup_bench: a %s run failed\n", ModeNames[m]);
        return 1;
      }
      std::printf("%-4d %-5s", i + 1, ModeNames[m]);
      for (const auto& [name, heading] : Columns) std::printf(" %9.1f", got->at(name));
      std::printf(" %.0f/%.0f\n", got->at("depth"), got->at("stencil"));
      for (const auto& [name, value] : *got) figures[m][name].push_back(value);
      total[m] = got->at("total");
    }
    const double bareTotal = total[static_cast<int>(Mode::Bare)];
    ratios.push_back(total[static_cast<int>(Mode::Real)] / bareTotal);
    if (quiet) quietRatios.push_back(total[static_cast<int>(Mode::Quiet)] / bareTotal);
  }
  std::printf("\nmedian (min..max) over %d runs of each, ms\n", pairs);
  for (const auto& [name, heading] : Columns) {
    std::printf("%-15s", name);
    for (int m = 0; m < (quiet ? 3 : 2); ++m) {
      std::printf("  %s", ModeNames[m]);
      PrintSpread(figures[m][name]);
    }
    std::printf("\n");
  }
  if (quiet) {
    std::printf("%-15s", "quiet / bare");
    PrintSpread(quietRatios);
    std::printf("\n");
  }
  std::printf("%-15s", "real / bare");
  PrintSpread(ratios);
  const double ratio = bench::Median(ratios);
  std::printf("\nstart-up in the window, real / bare: ratio %.3f (median of %d pairs; target: at most %.2f): %s\n",
              ratio, pairs, TargetRatio, ratio <= TargetRatio ? "met" : "NOT met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    for (int m = 0; m < 3; ++m) {
      if (std::strcmp(argv[2], ModeNames[m]) == 0) return Child(argc, argv, static_cast<Mode>(m));
    }
    TimedWindow::Fail("--child takes real, bare or quiet");
  }
  int pairs = DefaultPairs;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
      pairs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else {
      std::fputs("usage: window_startup_bench [--pairs N] [--quiet]\n", stderr);
      return 2;
    }
  }
  return Parent("/proc/self/exe", pairs, quiet);
}
