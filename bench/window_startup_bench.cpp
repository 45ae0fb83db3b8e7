// Start-up as the user waits for it: the real window, shown, with its own event
// loop and timers, from the first tick (Timer1 firing, which runs start-up) to
// the first frame presented (the end of the first frame's presentation after
// start-up): the GL context's creation, the real yields and loading-bar
// repaints included.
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
// The window times none of start-up's parts, so the real run gives the
// whole, the first frame and the bar's repaints only. A timed run follows in
// each pair: its first tick runs a copy of start-up's sequence, step for
// step through the same public calls the window's start-up makes, with a
// clock around each part; the tick then goes on with its frame. Its total
// against the real run's says how closely the copy follows the window.
//
// With --quiet each pair gets a fourth run, that copy with yields that do
// nothing (no events, no repaints): what the yields cost, directly and
// through what they leave behind, and what remains without them.
//
//   window_startup_bench [--pairs N] [--quiet]  N pairs of runs (default 6), the table and the ratio
//   window_startup_bench --child MODE           one run, MODE real, timed, bare or quiet; prints its figures
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BenchScene.h"
#include "ChildRuns.h"
#include "app/ControlRoles.h"
#include "app/DataPlaces.h"
#include "app/Form1.h"
#include "app/GLView.h"
#include "app/Platform.h"
#include "app/SceneReload.h"
#include "app/Whereabouts.h"
#include "app/Window.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "engine/Scene.h"
#include "terrain/Mesh.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Mode { Real, Timed, Bare, Quiet };
constexpr int ModeCount = 4;
constexpr const char* ModeNames[ModeCount] = {"real", "timed", "bare", "quiet"};

constexpr double TargetRatio = 1.15;
constexpr int DefaultPairs = 6;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What one run measures, in milliseconds unless counted.
struct RunFigures {
  double total = 0;     // first tick to the first frame presented
  double context = 0;   // the surface, the context of the view's format, binding it
  double inYields = 0;  // inside the build's yields: the events, the bar's repaints
  double longestYield = 0;
  double rebinding = 0;      // taking the context back after each yield
  double settingBar = 0;     // setting the bar's width before each yield
  double repaintYields = 0;  // inside the yields that repainted the bar
  double exposeWait = 0;     // bare and quiet: until the new surface can show a frame
  double beforeBuild = 0;    // the first tick to the first yield (the bare build's end)
  double betweenYields = 0;  // the strips' work from the first yield to the last
  double buildTail = 0;      // the last yield (the bare build's end) to the frame's start
  double frame = 0;          // the frame: its first write to the panel to the end of its presentation
  int yields = 0;
  int barRepaints = 0;  // paint events of the bar's fill during the run
  int depthBits = 0, stencilBits = 0;
};

// What the window's start-up reads of its controls (Handlers.cpp), for the
// copies of it below.
OGL1::LightingBars LightingBarsOf(const Form1::Window& w) {
  return {w.ScrollValue(Form1::DiffuseBar), w.ScrollValue(Form1::AmbientBar), w.ScrollValue(Form1::SpecularBar),
          w.ScrollValue(Form1::EmissionBar)};
}

Motor::StartControls StartControlsOf(const Form1::Window& w) {
  Motor::StartControls c;
  c.dayClockSlider = w.ScrollValue(Form1::DayClockBar);
  c.pixelWidth = static_cast<std::int32_t>(std::lrint(w.Pic1PixelWidth()));
  c.pixelHeight = static_cast<std::int32_t>(std::lrint(w.Pic1PixelHeight()));
  c.lighting = LightingBarsOf(w);
  return c;
}

// The real window, watched: its first tick stamped as the timers' hook hears
// it begin, the frame's first write to the panel (the light angle's box) and
// the first frame's presentation, which ends the run. In timed, quiet and bare
// mode the first tick does its own start-up before the tick goes on with
// start-up already done.
class TimedWindow : public Form1::Window {
 public:
  TimedWindow(Mode mode, Terrain::HeightGrid heights, std::vector<Terrain::MeshVertex> stream)
      : mode_(mode), heights_(std::move(heights)), stream_(std::move(stream)) {
    Shape2->installEventFilter(this);
    connect(Text16, &QLineEdit::textChanged, this, [this] {
      if (ticked_ && frameStart_ == Clock::time_point{}) frameStart_ = Clock::now();
    });
    Form1::Platform::TestHooks.tick = [this](const QTimer& timer, bool begins) {
      if (begins && &timer == Timer1 && !ticked_) FirstTick();
    };
  }
  ~TimedWindow() override { Form1::Platform::TestHooks.tick = {}; }

  void PresentFrame(bool exposed) override {
    if (!exposed) Fail("the first frame's surface is not exposed: nothing would be shown");
    Window::PresentFrame(exposed);
    const Clock::time_point end = Clock::now();
    figures_.total = Ms(end - firstTick_);
    figures_.frame = Ms(end - frameStart_);
    figures_.buildTail = Ms(frameStart_ - lastStep_) - figures_.exposeWait;
    if (figures_.yields > 0) figures_.betweenYields = Ms(lastStep_ - firstYield_) - figures_.inYields;
    const QSurfaceFormat got = Pic1->gl().Context()->format();
    figures_.depthBits = got.depthBufferSize();
    figures_.stencilBits = got.stencilBufferSize();
    Print();
    std::fflush(stdout);
    std::_Exit(0);  // the run is over: nothing of the window needs to be released
  }

  [[noreturn]] static void Fail(const std::string& why) {
    std::fprintf(stderr, "window_startup_bench: %s\n", why.c_str());
    std::_Exit(2);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == Shape2 && event->type() == QEvent::Paint && ticked_) ++figures_.barRepaints;
    return Window::eventFilter(watched, event);
  }

 private:
  // The copy's build progress: the bar set and the yield, each timed.
  class Progress : public Terrain::LoadProgress {
   public:
    explicit Progress(TimedWindow& w) : w_(w) {}
    void Bar(float twips) override { w_.SetBar(twips); }
    void BetweenStrips() override { w_.BetweenStrips(); }

   private:
    TimedWindow& w_;
  };

  QWindow* Surface() { return Pic1->gl().Surface(); }

  void FirstTick() {
    ticked_ = true;
    firstTick_ = Clock::now();
    if (mode_ == Mode::Real) return;  // the window's own start-up
    if (mode_ == Mode::Bare) {
      BareStartUp();
    } else {
      CopiedStartUp();
    }
    Form1::Started = 1;  // the tick goes on with its frame
  }

  // The context and the view's state, as start-up makes them.
  void MakeContext() {
    const Clock::time_point start = Clock::now();
    std::string why;
    if (!Pic1->gl().Create(why)) Fail(why);
    figures_.context = Ms(Clock::now() - start);
    state.contextMade = true;
    state.caps = OGL1::QueryViewCaps();
    state.cull.contextHasFences = state.caps.fences;
    Motor::StartView(state.flight, StartControlsOf(*this));
  }

  // The window's start-up (Handlers.cpp), step for step, with no path given:
  // the first data folder found, the context, the scene read and built a
  // step at a time while the bar grows and the events run, the whereabouts.
  void CopiedStartUp() {
    std::vector<std::string> problems;
    const std::vector<std::string> folders = Form1::DataFolderCandidates(Form1::CurrentPlaces());
    const std::optional<std::string> folder = Form1::FirstDataFolder(folders, Form1::NotADataFolder, problems);
    if (!folder) Fail(Form1::NoDataMessage(folders, problems));
    MakeContext();
    Motor::LoadProblem problem;
    std::optional<Motor::SceneSource> source = Motor::ReadScene({*folder, Form1::Platform::ProgramFolder()},
                                                                state.caps.maxTexture, problem);
    if (!source) Fail(problem.file + ": " + problem.problem);
    SetTexpicPicture(source->ground);
    Form1::ShowNotices(source->notices);
    Progress progress(*this);
    Motor::SceneBuild build(std::move(*source));
    while (build.Step(progress)) {
    }
    state.scene = build.Take();
    state.viewport.ApplyHeld();
    Form1::LoadWhereabouts(state.scene->placement);
    if (mode_ == Mode::Quiet) WaitForExpose();
  }

  void SetBar(float twips) {
    const Clock::time_point start = Clock::now();
    SetShape2Width(twips);
    figures_.settingBar += Ms(Clock::now() - start);
  }

  void BetweenStrips() {
    const Clock::time_point start = Clock::now();
    if (figures_.yields == 0) {
      firstYield_ = start;
      figures_.beforeBuild = Ms(start - firstTick_);
    }
    const int repaints = figures_.barRepaints;
    if (mode_ != Mode::Quiet) Form1::Platform::Yield();
    const Clock::time_point end = Clock::now();
    if (figures_.barRepaints != repaints) figures_.repaintYields += Ms(end - start);
    ++figures_.yields;
    figures_.inYields += Ms(end - start);
    figures_.longestYield = std::max(figures_.longestYield, Ms(end - start));
    lastStep_ = end;
    Pic1->gl().MakeCurrent();
    figures_.rebinding += Ms(Clock::now() - end);
  }

  // The baseline: the same context, then the bare work into a scene whose
  // heights were read before the tick, as the stream was computed.
  void BareStartUp() {
    MakeContext();
    auto scene = std::make_unique<Motor::Scene>();
    bench::BaselineStartUp(scene->lists, stream_, state.caps.maxTexture);
    scene->heights = std::move(heights_);
    state.scene = std::move(scene);
    lastStep_ = Clock::now();
    figures_.beforeBuild = Ms(lastStep_ - firstTick_);
    WaitForExpose();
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
    std::printf("total %.3f frame %.3f bar_repaints %d depth %d stencil %d", f.total, f.frame, f.barRepaints,
                f.depthBits, f.stencilBits);
    // The parts the window's own start-up does not show.
    if (mode_ != Mode::Real) {
      std::printf(
          " context %.3f before_build %.3f in_yields %.3f longest_yield %.3f rebinding %.3f between_yields %.3f "
          "build_tail %.3f expose_wait %.3f yields %d setting_bar %.3f repaint_yields %.3f",
          f.context, f.beforeBuild, f.inYields, f.longestYield, f.rebinding, f.betweenYields, f.buildTail, f.exposeWait,
          f.yields, f.settingBar, f.repaintYields);
    }
    std::printf("\n");
  }

  Mode mode_;
  Terrain::HeightGrid heights_;
  std::vector<Terrain::MeshVertex> stream_;
  bool ticked_ = false;
  Clock::time_point firstTick_, firstYield_, lastStep_, frameStart_;
  RunFigures figures_;
};

int Child(int argc, char** argv, Mode mode) {
  Form1::Platform::PrepareDisplay();  // as the program does, before its application object
  QApplication app(argc, argv);
  if (!bench::HaveData()) TimedWindow::Fail("no default data; build the project first");
  bench::WorkBeside(QUARVEL_DEFAULT_DATA);
  Form1::Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "window_startup_bench: box: %s\n", text.c_str());
    std::_Exit(3);
  };
  Terrain::HeightGrid heights;
  std::vector<Terrain::MeshVertex> stream;
  if (mode == Mode::Bare) {
    heights = bench::DefaultHeights();
    stream = Terrain::VertexStream(heights);
  }
  TimedWindow window(mode, std::move(heights), std::move(stream));
  window.show();
  return app.exec();  // the first frame ends the run
}

// A figure's median and range over the runs that measured it; "-" for none.
void PrintSpread(const std::vector<double>& v) {
  if (v.empty()) {
    std::printf(" %31s", "-");
    return;
  }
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

// Each pair's runs in order: real and bare side by side, swapping places
// every other pair, then the timed copy of start-up and its quiet twin.
std::vector<Mode> PairOrder(int pair, bool quiet) {
  std::vector<Mode> order = {Mode::Real, Mode::Bare};
  if (pair % 2 == 1) std::swap(order[0], order[1]);
  order.push_back(Mode::Timed);
  if (quiet) order.push_back(Mode::Quiet);
  return order;
}

void PrintRun(int pair, Mode mode, const std::map<std::string, double>& got) {
  std::printf("%-4d %-5s", pair + 1, ModeNames[static_cast<int>(mode)]);
  for (const auto& [name, heading] : Columns) {
    const auto it = got.find(name);
    if (it == got.end()) {
      std::printf(" %9s", "-");
    } else {
      std::printf(" %9.1f", it->second);
    }
  }
  std::printf(" %.0f/%.0f\n", got.at("depth"), got.at("stencil"));
}

int Parent(const char* self, int pairs, bool quiet) {
  std::map<std::string, std::vector<double>> figures[ModeCount];
  std::vector<double> ratios, timedRatios, quietRatios;
  std::printf("%-4s %-5s", "pair", "run");
  for (const auto& [name, heading] : Columns) std::printf(" %9s", heading);
  std::printf(" %s\n", "depth/stencil bits");
  for (int i = 0; i < pairs; ++i) {
    double total[ModeCount] = {};
    for (const Mode mode : PairOrder(i, quiet)) {
      const int m = static_cast<int>(mode);
      const auto got = bench::RunChild(self, ModeNames[m], "total");
      if (!got) {
        std::fprintf(stderr, "window_startup_bench: a %s run failed\n", ModeNames[m]);
        return 1;
      }
      PrintRun(i, mode, *got);
      for (const auto& [name, value] : *got) figures[m][name].push_back(value);
      total[m] = got->at("total");
    }
    const double real = total[static_cast<int>(Mode::Real)];
    const double bare = total[static_cast<int>(Mode::Bare)];
    ratios.push_back(real / bare);
    timedRatios.push_back(total[static_cast<int>(Mode::Timed)] / real);
    if (quiet) quietRatios.push_back(total[static_cast<int>(Mode::Quiet)] / bare);
  }
  std::printf("\nmedian (min..max) over %d runs of each, ms\n", pairs);
  for (const auto& [name, heading] : Columns) {
    std::printf("%-15s", name);
    for (int m = 0; m < (quiet ? ModeCount : ModeCount - 1); ++m) {
      std::printf("  %s", ModeNames[m]);
      PrintSpread(figures[m][name]);
    }
    std::printf("\n");
  }
  std::printf("%-15s", "timed / real");
  PrintSpread(timedRatios);
  std::printf("\n");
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
    for (int m = 0; m < ModeCount; ++m) {
      if (std::strcmp(argv[2], ModeNames[m]) == 0) return Child(argc, argv, static_cast<Mode>(m));
    }
    TimedWindow::Fail("--child takes real, timed, bare or quiet");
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
