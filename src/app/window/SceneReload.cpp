// SceneReload.cpp - another landscape loaded in place of the one flown over.
#include "app/SceneReload.h"

#include <QFileInfo>
#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/Announce.h"
#include "app/Layout.h"
#include "app/Platform.h"
#include "app/StatusLine.h"
#include "app/Whereabouts.h"
#include "app/Window.h"
#include "engine/AreaFlight.h"
#include "engine/Motor.h"
#include "engine/Relief.h"

namespace Form1 {

ReloadHooks TestReloadHooks;

namespace {

struct ReadResult {
  std::optional<Motor::SceneSource> source;
  Motor::LoadProblem problem;
};

// A load under way. The build is stepped on the drawing thread and read on
// the window's thread only between frames, when the drawing thread is idle.
struct Load {
  enum class Stage { Idle, Reading, Building } stage = Stage::Idle;
  std::string folder;
  std::string path;  // as the user gave it
  std::thread reader;
  std::shared_ptr<Motor::SceneBuild> build;
  std::shared_ptr<std::atomic<bool>> whole;
  std::shared_ptr<std::atomic<float>> bar;  // twips
};
Load L;

// A rebuild of the scene flown over at another exaggeration, stepped on the
// drawing thread as a load's build is. A newer one takes its place at once;
// the ones given up are released before the next frame, ahead of any step
// of the newer one, whose lists may then take their numbers.
struct Rebuild {
  std::shared_ptr<Motor::ReliefBuild> build;
  std::shared_ptr<std::atomic<bool>> whole;
  std::shared_ptr<std::atomic<float>> bar;  // twips
  std::vector<std::shared_ptr<Motor::ReliefBuild>> givenUp;
};
Rebuild R;

// The build's progress, heard on the drawing thread: the bar is shown by the
// tick, and nothing waits between strips.
class BuildProgress : public Terrain::LoadProgress {
 public:
  explicit BuildProgress(std::atomic<float>& bar) : bar_(bar) {}
  void Bar(float twips) override { bar_.store(twips); }
  void BetweenStrips() override {}

 private:
  std::atomic<float>& bar_;
};

// On the window's thread, once the files are read: the build begins, or
// the problem is shown and the scene in flight stays.
void Read(Window& w, ReadResult result) {
  if (L.reader.joinable()) L.reader.join();
  if (!result.source) {
    if (TestReloadHooks.read) TestReloadHooks.read(L.folder, &result.problem);
    L.stage = Load::Stage::Idle;
    Platform::ReportError(result.problem.file, result.problem.problem, true);
    return;
  }
  if (TestReloadHooks.read) TestReloadHooks.read(L.folder, nullptr);
  w.SetTexpicPicture(result.source->ground);
  const std::vector<Motor::LoadNotice> notices = result.source->notices;
  L.build = std::make_shared<Motor::SceneBuild>(std::move(*result.source));
  L.whole = std::make_shared<std::atomic<bool>>(false);
  L.bar = std::make_shared<std::atomic<float>>(0.0f);
  L.stage = Load::Stage::Building;
  ShowNotices(notices);  // the build goes on between the frames meanwhile
}

// The whole new scene in view, the old one released before the next frame.
void SwapIn(Window& w, std::function<void()>& before) {
  std::shared_ptr<Motor::Scene> old(std::move(w.state.scene));
  w.state.scene = L.build->Take();
  L.build.reset();
  before = [old] { Motor::ReleaseScene(*old); };
  w.state.flight.Obj[0] = Motor::SceneStart(*w.state.scene);
  w.state.flight.area = Motor::FlightOver(*w.state.scene);
  LoadWhereabouts(w.state.scene->placement);
  ForgetWhereaboutsShown();
  w.ShowSceneOnMap();
  w.SetShape2Width(LoadingBarTwips);
  w.NameData(L.path);
  L.stage = Load::Stage::Idle;
  Announce(QStringLiteral("Opened ") + QFileInfo(QString::fromStdString(L.folder)).fileName());
  if (TestReloadHooks.swapped) TestReloadHooks.swapped(L.folder);
}

// Between two frames, while a rebuild goes on: the builds given up
// released, then the new scene swapped in once whole, the eye where it was;
// else a step of the build after the frame.
void RebuildBetweenFrames(Window& w, std::function<void()>& before, std::function<void()>& after) {
  std::shared_ptr<Motor::Scene> old;
  if (R.build && R.whole->load()) {
    old = std::shared_ptr<Motor::Scene>(std::move(w.state.scene));
    w.state.scene = R.build->Take(*old);
    R.build.reset();
    if (w.state.flight.area) Motor::Refit(*w.state.flight.area, *w.state.scene);
    LoadWhereabouts(w.state.scene->placement);
    w.SetShape2Width(LoadingBarTwips);
    AnnounceExaggeration(w.state.flight.Obj[0], *w.state.scene);
  }
  if (old || !R.givenUp.empty()) {
    before = [givenUp = std::move(R.givenUp), old] {
      for (const std::shared_ptr<Motor::ReliefBuild>& build : givenUp) build->Abandon();
      if (old) Motor::ReleaseScene(*old);
    };
    R.givenUp.clear();
  }
  if (!R.build) return;
  w.SetShape2Width(R.bar->load());
  after = [build = R.build, whole = R.whole, bar = R.bar] {
    BuildProgress progress(*bar);
    if (!build->Step(progress)) whole->store(true);
  };
}

}  // namespace

void ShowNotices(const std::vector<Motor::LoadNotice>& notices) {
  for (const Motor::LoadNotice& notice : notices) {
    if (notice.problem.file.empty()) {
      Platform::MessageBox(notice.text, notice.title);
    } else {
      Platform::ReportError(notice.problem.file, notice.problem.problem, true);
    }
  }
}

bool Reloading() { return L.stage != Load::Stage::Idle || R.build; }

void ForgetReload() {
  // A read is bounded (every file has a limit and none can block), so the
  // wait for it is short; its result then finds no window and is dropped.
  if (L.reader.joinable()) L.reader.join();
  L = Load{};
  R = Rebuild{};
}

bool ReloadScene(Window& w, const std::string& folder, const std::string& path) {
  if (Reloading() || !w.state.scene) return false;
  L.stage = Load::Stage::Reading;
  L.folder = folder;
  L.path = path;
  const Motor::SceneFolders folders{folder, Platform::ProgramFolder()};
  const std::int32_t maxTexture = w.state.caps.maxTexture;
  // The window waits for this thread before it ends (ForgetReload); a result
  // queued to it then is dropped with it.
  L.reader = std::thread([folders, maxTexture, &w] {
    auto result = std::make_shared<ReadResult>();
    result->source = Motor::ReadScene(folders, maxTexture, result->problem);
    QMetaObject::invokeMethod(
        &w, [&w, result] { Read(w, std::move(*result)); }, Qt::QueuedConnection);
  });
  return true;
}

bool ExaggerateScene(Window& w, bool up) {
  Motor::Scene* scene = w.state.scene.get();
  if (scene == nullptr || !Motor::CanExaggerate(*scene) || L.stage != Load::Stage::Idle) return false;
  const double from = R.build ? R.build->Factor() : scene->exaggeration;
  const std::optional<double> next = Motor::NextExaggeration(from, up);
  if (!next) return false;
  const std::shared_ptr<const Motor::ImportedRelief> relief = Motor::ImportedReliefOf(*scene);
  if (!Motor::ExaggerationFits(*relief, *next)) {
    RefuseExaggeration(*next, from);
    return false;
  }
  if (R.build) R.givenUp.push_back(std::move(R.build));
  R.build = std::make_shared<Motor::ReliefBuild>(*scene, relief, *next);
  R.whole = std::make_shared<std::atomic<bool>>(false);
  R.bar = std::make_shared<std::atomic<float>>(0.0f);
  return true;
}

void ReloadBetweenFrames(Window& w, std::function<void()>& before, std::function<void()>& after) {
  if (L.stage != Load::Stage::Building) {
    RebuildBetweenFrames(w, before, after);
    return;
  }
  if (L.whole->load()) {
    SwapIn(w, before);
    return;
  }
  w.SetShape2Width(L.bar->load());
  after = [build = L.build, whole = L.whole, bar = L.bar] {
    BuildProgress progress(*bar);
    if (!build->Step(progress)) whole->store(true);
  };
}

}  // namespace Form1
