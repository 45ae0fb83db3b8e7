// Handlers.cpp - the frame tick, the frame-rate read-out and the window's
// other event handlers, as free procedures over the one window.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/Announce.h"
#include "app/ControlRoles.h"
#include "app/Controls.h"
#include "app/DataPlaces.h"
#include "app/DataSource.h"
#include "app/Form1.h"
#include "app/GoTo.h"
#include "app/KeyState.h"
#include "app/Layout.h"
#include "app/MapView.h"
#include "app/NumberText.h"
#include "app/Platform.h"
#include "app/ReadOut.h"
#include "app/RenderThread.h"
#include "app/SceneReload.h"
#include "app/StatusLine.h"
#include "app/ViewBound.h"
#include "app/Whereabouts.h"
#include "app/Window.h"
#include "app/Zoom.h"
#include "engine/AreaFlight.h"
#include "engine/Motor.h"
#include "engine/Movement.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"
#include "math3d/Math3D.h"

namespace Form1 {

namespace {

// The controls the handlers read and write, by what they hold. The window's
// members keep the panel's control names, which the tests and the
// accessibility tree know them by.
QLineEdit* PitchReadOut(Window& w) { return w.Text1; }
QLineEdit* HeadingReadOut(Window& w) { return w.Text2; }
QLineEdit* HeightReadOut(Window& w) { return w.Text3; }
QLineEdit* PositionZReadOut(Window& w) { return w.Text4; }
QLineEdit* PositionXReadOut(Window& w) { return w.Text5; }
QLineEdit* PositionYReadOut(Window& w) { return w.Text6; }  // the height again
QLineEdit* MapXReadOut(Window& w) { return w.Text8; }
QLineEdit* MapZReadOut(Window& w) { return w.Text9; }
QLineEdit* ClockReadOut(Window& w) { return w.Text15; }
QLabel* FramesThisSecond(Window& w) { return w.Label1; }
QLabel* FramesPerSecond(Window& w) { return w.Label2; }
QCheckBox* FixHeightSwitch(Window& w) { return w.Check12; }
QScrollBar* ClockStartBar(Window& w) { return w.HScroll4; }
ViewWidget* View(Window& w) { return w.Pic1; }

// The steering keys in the order they are polled, with their commands.
struct SteeringKey {
  int vk;
  std::int16_t command;
};

constexpr SteeringKey KeyTable[] = {
    {VK_UP, Motor::MoveForward},    {VK_DOWN, Motor::MoveBackward}, {VK_LEFT, Motor::MoveLeft},
    {VK_RIGHT, Motor::MoveRight},   {VK_PRIOR, Motor::MoveUp},      {VK_NEXT, Motor::MoveDown},
    {VK_NUMPAD8, Motor::MoveNorth}, {VK_NUMPAD2, Motor::MoveSouth}, {VK_NUMPAD4, Motor::MoveWest},
    {VK_NUMPAD6, Motor::MoveEast},
};

constexpr float DayClockStep = 0.015625f;  // simulated seconds per tick, not measured time
constexpr float FixedEyeHeight = 98.0f;    // above the ground found at the map position

// Over imported data the keys move for the time since the last tick, and
// Page Up and Page Down change the height Fix height holds while it is on;
// elsewhere each key moves one step a tick.
void PollSteeringKeys(Motor::Flight& flight, float seconds, bool heightFixed) {
  const auto rightShift = [] { return AsyncKeyState(VK_RSHIFT) != 0; };
  for (const SteeringKey& key : KeyTable) {
    if (AsyncKeyState(key.vk) == 0) continue;
    if (flight.area) {
      Motor::FlyFor(*flight.area, flight.Obj[0], key.command, seconds, rightShift(), heightFixed);
    } else {
      Motor::MoveObject(flight.Obj, 0, key.command, rightShift);
    }
  }
}

// The time the keys move for in this tick; none on the first.
float SecondsSinceLastTick(Motor::Flight& flight, std::chrono::steady_clock::time_point now) {
  const float seconds = flight.lastTick ? Motor::TickSeconds(now - *flight.lastTick) : 0.0f;
  flight.lastTick = now;
  return seconds;
}

// The flight's part of the status line, over imported data.
QString FlightStatus(const Motor::Flight& flight, bool heightFixed) {
  if (!flight.area) return {};
  FlightShown shown;
  if (heightFixed) shown.heldMetres = flight.area->HeldMetres();
  shown.metresASecond = flight.area->MetresASecond();
  return FlightText(shown);
}

void ShowAttitudeAndPosition(Window& w) {
  const Motor::ObjState& viewer = w.state.flight.Obj[0];
  SetReadOut(PitchReadOut(w), NumberText(viewer.angleX));
  SetReadOut(HeadingReadOut(w), NumberText(viewer.angleY));
  SetReadOut(HeightReadOut(w), NumberText(viewer.y));
  SetReadOut(PositionZReadOut(w), NumberText(viewer.z));
  SetReadOut(PositionXReadOut(w), NumberText(viewer.x));
  SetReadOut(PositionYReadOut(w), NumberText(viewer.y));
}

// The map position of the eye: a coarse map, one step 90 world units.
std::pair<float, float> MapPositionOf(const Motor::ObjState& viewer) {
  return {MapPosition(viewer.x), MapPosition(viewer.z)};
}

// The map position as shown is what the ground query sees: read back from
// the read-outs, at their precision.
float GroundAtShownMapPosition(Window& w) {
  const auto [mapX, mapZ] = MapPositionOf(w.state.flight.Obj[0]);
  SetReadOut(MapXReadOut(w), NumberText(mapX));
  SetReadOut(MapZReadOut(w), NumberText(mapZ));
  return Math3D::GroundHeight(w.state.scene->heights, NumberValue(MapXReadOut(w)->text()),
                              NumberValue(MapZReadOut(w)->text()));
}

void AdvanceClock(Window& w) {
  float& clock = w.state.flight.DayClock;
  clock += DayClockStep;
  // Hours, cut down to hundredths (36 s); no wrap at 24 h.
  const float hours = static_cast<float>(std::floor(clock / 36.0) / 100.0);
  SetReadOut(ClockReadOut(w), NumberText(hours));
}

// The map's reach is cut at the middle of the area's heights, or at the zero level.
void ShowEyeOnMap(Window& w) {
  const std::optional<Motor::AreaFit>& fit = w.state.scene->fit;
  const float level = fit ? (fit->lowest + fit->highest) / 2 : 0.0f;
  w.Map->ShowEye({w.state.flight.Obj[0], w.Pic1ScaleWidth() / w.Pic1ScaleHeight(), level});
}

constexpr std::chrono::milliseconds TickInterval{10};

// The next tick once the render thread has shown the frame: at once when the
// interval is already over (as the overdue timer would), else when it is.
void ResumeTicks(Window& w, std::chrono::steady_clock::time_point tickStart) {
  Platform::IntervalTimer* timer = w.Timer1;
  const auto left = TickInterval - (std::chrono::steady_clock::now() - tickStart);
  const auto fire = [timer] {
    timer->start();
    timer->Fire();
  };
  if (left <= std::chrono::steady_clock::duration::zero()) {
    fire();
  } else {
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(left), Qt::PreciseTimer, timer, fire);
  }
}

// The data folder, chosen before anything is read: the argument, else the
// first folder looked in that holds the data. A refusal ends start-up, in a
// box with its reason.
std::string ChooseDataFolder(Window& w) {
  DataChoice choice;
  if (!StartPath.empty()) {
    choice = OpenDataPath(StartPath, [&w](float done) { w.SetShape2Width(LoadingBarTwips * done); });
  } else {
    const std::vector<std::string> folders = DataFolderCandidates(CurrentPlaces());
    std::vector<std::string> problems;
    const std::optional<std::string> found = FirstDataFolder(folders, NotASearchedDataFolder, problems);
    choice = found ? DataChoice{*found, {}} : DataChoice{{}, NoDataMessage(folders, problems)};
  }
  if (!choice.taken()) {
    Platform::ReportMessage(choice.refusal);
    Platform::End(1);
  }
  return choice.folder;
}

// The lighting bars' values.
OGL1::LightingBars LightingBarsOf(const Window& w) {
  return {w.ScrollValue(DiffuseBar), w.ScrollValue(AmbientBar), w.ScrollValue(SpecularBar), w.ScrollValue(EmissionBar)};
}

OGL1::LightBars LightBarsOf(const Window& w) {
  return {w.ScrollValue(LightXBar), w.ScrollValue(LightYBar), w.ScrollValue(LightZBar)};
}

// The settings a frame reads.
OGL1::FrameControls FrameControlsOf(const Window& w) {
  OGL1::FrameControls c;
  c.lighting = LightingBarsOf(w);
  c.fog = Motor::FogOver(w.ScrollValue(FogStartBar), w.ScrollValue(FogEndBar), w.state.scene->fit,
                         w.state.flight.Obj[0]);
  c.texture = w.CheckValue(TextureCheck) == 1;
  c.multiTexture = w.CheckValue(MultiTextureCheck) == 1;
  return c;
}

// The controls start-up reads.
Motor::StartControls StartControlsOf(const Window& w) {
  Motor::StartControls c;
  c.dayClockSlider = w.ScrollValue(DayClockBar);
  c.pixelWidth = static_cast<std::int32_t>(std::lrint(w.Pic1PixelWidth()));
  c.pixelHeight = static_cast<std::int32_t>(std::lrint(w.Pic1PixelHeight()));
  c.lighting = LightingBarsOf(w);
  return c;
}

// The start-up's build: the loading bar grows, and the window's events run
// between strips, on the window's thread; the view's context is current again after.
class StartProgress : public Terrain::LoadProgress {
 public:
  explicit StartProgress(Window& w) : w_(w) {}
  void Bar(float twips) override { w_.SetShape2Width(twips); }
  void BetweenStrips() override {
    Platform::Yield();
    View(w_)->gl().MakeCurrent();
  }

 private:
  Window& w_;
};

// Everything the first tick does before its frame: the data folder, the GL
// context, the view's state, then the scene, built while the loading bar
// grows. A context that cannot be made, or a scene that cannot be read,
// ends start-up with a box that says why.
void StartUp(Window& w) {
  const std::string folder = ChooseDataFolder(w);
  ViewState& v = w.state;
  std::string why;
  if (!View(w)->gl().Create(why)) {
    Platform::MessageBox("OpenGL window not created!", "Quarvel");
    Platform::ReportError("OpenGL", why, false);
    Platform::End(1);
  }
  v.contextMade = true;
  v.caps = OGL1::QueryViewCaps();
  v.cull.contextHasFences = v.caps.fences;
  Motor::StartView(v.flight, StartControlsOf(w));

  Motor::LoadProblem problem;
  std::optional<Motor::SceneSource> source = Motor::ReadScene({folder, Platform::ProgramFolder()}, v.caps.maxTexture,
                                                              problem);
  if (!source) {
    Platform::ReportError(problem.file, problem.problem, true);
    Platform::End(1);
  }
  w.SetTexpicPicture(source->ground);
  ShowNotices(source->notices);
  StartProgress progress(w);
  Motor::SceneBuild build(std::move(*source));
  while (build.Step(progress)) {
  }
  v.scene = build.Take();
  v.flight.Obj[0] = Motor::SceneStart(*v.scene);
  v.viewport.ApplyHeld();  // a resize during the build acts now
  v.flight.area = Motor::FlightOver(*v.scene);
  LoadWhereabouts(v.scene->placement);
  ForgetWhereaboutsShown();
  w.ShowSceneOnMap();
  w.NameData(StartPath);
}

// Everything one frame reads, copied.
RenderThread::FrameJob TakeFrame(Window& w, const OGL1::FrameStep& step) {
  RenderThread::FrameJob job;
  job.input.viewer = w.state.flight.Obj[0];
  job.input.step = step;
  job.input.controls = FrameControlsOf(w);
  job.scene = &w.state.scene->lists;
  job.cull = w.state.cull;
  const QWindow* surface = View(w)->gl().Surface();
  job.exposed = surface != nullptr && surface->isExposed();
  return job;
}

// The frame handed to the render thread. While it draws, the timer waits:
// the thread queues the next tick when done.
void HandFrame(Window& w, const RenderThread::FrameJob& job, std::chrono::steady_clock::time_point tickStart) {
  std::function<void()> next;
  if (w.Timer1->isActive()) {
    w.Timer1->stop();
    next = [&w, tickStart] { ResumeTicks(w, tickStart); };
  }
  RenderThread::Hand(job, w.Timer1, std::move(next));
}

}  // namespace

std::int16_t Started = 0;

void WaitForFrame() { RenderThread::WaitForFrame(); }

bool FramesOnRenderThread() { return RenderThread::Running(); }

void WithViewContext(const std::function<void()>& work) { RenderThread::WithViewContext(work); }

void Timer1_Timer() {
  Window& w = Form();
  ViewState& v = w.state;
  const auto tickStart = std::chrono::steady_clock::now();
  const bool startUp = Started == 0;
  if (startUp) {
    StartUp(w);
    Started = 1;
  }
  RenderThread::WaitForFrame();  // one tick per frame drawn
  // A reload's work between this frame and the last: a step of its build,
  // or the new scene swapped in, the old one released before the frame.
  RenderThread::FrameJob job;
  ReloadBetweenFrames(w, job.before, job.after);
  Motor::Flight& flight = v.flight;
  const bool heightFixed = FixHeightSwitch(w)->isChecked();
  const float seconds = SecondsSinceLastTick(flight, tickStart);
  if (flight.KeysActive != 0) PollSteeringKeys(flight, seconds, heightFixed);
  ShowAttitudeAndPosition(w);
  const float ground = GroundAtShownMapPosition(w);
  if (heightFixed) {
    flight.Obj[0].y = flight.area ? Motor::HeldY(*flight.area, flight.Obj[0], v.scene->heights)
                                  : ground - FixedEyeHeight;
  }
  ShowEyeOnMap(w);
  ShowWhereabouts(flight.Obj[0], v.scene->heights, FlightStatus(flight, heightFixed));
  const OGL1::SteppedFrame stepped = OGL1::StepFrame(flight.counters, LightBarsOf(w));
  w.SetText16(stepped.lightAngle);
  // A minimised window shows nothing: the frame is not drawn, at no cost,
  // but everything else goes on as if it were.
  std::optional<RenderThread::FrameJob> drawn;
  if (w.isMinimized()) {
    RenderThread::FrameJob skipped = std::move(job);  // a reload goes on all the same
    RenderThread::WithViewContext([&skipped] {
      if (skipped.before) skipped.before();
      if (skipped.after) skipped.after();
    });
  } else {
    RenderThread::FrameJob frame = TakeFrame(w, stepped.step);
    frame.before = std::move(job.before);
    frame.after = std::move(job.after);
    if (RenderThread::Running()) {
      HandFrame(w, frame, tickStart);
    } else {
      RenderThread::DrawJob(frame, [&w](bool exposed) { w.PresentFrame(exposed); });
      drawn = std::move(frame);
    }
  }
  AdvanceClock(w);
  QLabel* counter = FramesThisSecond(w);
  SetReadOut(counter, NumberText(NumberValue(counter->text()) + 1.0f));
  // The first frame is drawn here; the render thread draws the rest.
  if (startUp && RenderThread::Wanted()) {
    RenderThread::Start(
        View(w)->gl(), v.viewport, [&w](bool exposed) { w.PresentFrame(exposed); }, drawn);
  }
}

void Timer2_Timer() {
  Window& w = Form();
  SetReadOut(FramesPerSecond(w), FramesThisSecond(w)->text());
  SetReadOut(FramesThisSecond(w), QStringLiteral("0"));
}

void Pic1_GotFocus() { Form().state.flight.KeysActive = 1; }

// The keys keep steering wherever the focus goes.
void Pic1_LostFocus() {}

// Mouse look: the angles are absolute functions of the pointer's offset from
// the centre, divided crosswise (horizontal by the height, vertical by the
// width); only the pitch is clamped.
void Pic1_MouseMove(std::int16_t button, std::int16_t, float x, float y) {
  if (button != 0) return;
  const float w = Form().Pic1ScaleWidth();
  const float h = Form().Pic1ScaleHeight();
  if (w == 0.0f || h == 0.0f) return;  // a collapsed view: no angle to be had
  const float heading = (x - w / 2.0f) / h * 800.0f;
  float pitch = (y - h / 2.0f) / w * 400.0f;
  if (pitch > 90.0f) pitch = 90.0f;
  if (pitch < -90.0f) pitch = -90.0f;
  Motor::ObjState& viewer = Form().state.flight.Obj[0];
  viewer.angleX = pitch;
  viewer.angleY = heading;
}

// The viewport follows the view, in the device pixels GL draws; the
// projection keeps its start-up aspect.
void pic1_Resize() {
  const std::int32_t width = static_cast<std::int32_t>(std::lrint(Form().Pic1PixelWidth()));
  std::int32_t height = static_cast<std::int32_t>(std::lrint(Form().Pic1PixelHeight()));
  if (RenderThread::Running()) {
    RenderThread::SetViewport(width, height);  // set by the render thread before its next frame
  } else if (Form().state.contextMade) {       // the first viewport comes with the context
    Form().state.viewport.Resize(width, height);
  }
}

namespace {

// Where the view stands on the ladder of sizes the zoom buttons step along.
ZoomLadder ViewZoom;

// The window's frame around it: the title bar and borders a window manager
// adds (none before the window is shown, or without one).
QSize FrameExtra(const Window& w) { return w.frameGeometry().size() - w.size(); }

// Whether a window of `size` fits the `area` with its frame `extra`, on each
// side where it grows past its `start` size: a window that opens larger than
// a small screen does not keep the view from growing within it.
bool WindowFits(QSize size, QSize start, QSize extra, QSize area) {
  if (area.isEmpty()) return true;
  const bool across = size.width() <= start.width() || size.width() + extra.width() <= area.width();
  const bool down = size.height() <= start.height() || size.height() + extra.height() <= area.height();
  return across && down;
}

// The window sized to show a view of `view` pixels whole. It grows right and
// down; if its frame would then pass the screen's available area, it moves
// back in, no further than the area's top-left corner.
void FitWindowTo(QSize view) {
  Window& w = Form();
  const QSize size = w.SizeHolding(view);
  if (size == w.size()) return;
  w.resize(size);
  const QScreen* screen = w.screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame(w.pos(), size + FrameExtra(w));
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (QPoint(x, y) != frame.topLeft()) w.move(x, y);
}

// The view grows or shrinks to the right and downwards from its corner, and
// the window with it, so the whole view shows. "+" stops where the window
// would have to grow past the screen's available area (what panels and docks
// leave free) to hold the next size, or where the view would not fit that
// area or a GL viewport: a larger view
// could never be seen whole, and each step costs memory for the GL window,
// until the window system gives up.
void ScaleView(bool enlarge) {
  Window& w = Form();
  ViewWidget* view = View(w);
  const auto fits = [&w, view](QSize next) {
    const QScreen* screen = view->screen();
    const QSize area = screen != nullptr ? screen->availableGeometry().size() : QSize();
    const OGL1::ViewportSize limit = w.state.contextMade ? w.state.caps.maxViewport : OGL1::ViewportSize{};
    if (!WindowFits(w.SizeHolding(next), Window::StartSize(), FrameExtra(w), area)) return false;
    return ViewFits(next, area, QSize(limit.width, limit.height), view->devicePixelRatioF());
  };
  const QSize next = ZoomStep(ViewZoom, view->size(), enlarge, fits);
  if (next == view->size()) return;
  // A larger view gets its room first; a smaller one gives it back after.
  if (enlarge) FitWindowTo(next);
  // Two size changes, width first, as the view has always been resized.
  view->resize(next.width(), view->height());
  view->resize(view->width(), next.height());
  if (!enlarge) FitWindowTo(next);
}

}  // namespace

void Command1_Click() { ScaleView(true); }

void Command2_Click() { ScaleView(false); }

// Back above the world origin, looking straight down; height and speed stay.
void Command3_Click() {
  Motor::ObjState& viewer = Form().state.flight.Obj[0];
  viewer.x = 0.0f;
  viewer.z = 0.0f;
  viewer.angleX = 90.0f;
  viewer.angleY = 0.0f;
}

void SpeedKey(bool faster) {
  std::optional<Motor::AreaFlight>& area = Form().state.flight.area;
  if (!area) return;
  Motor::ChangeSpeed(*area, faster);
  FlightShown shown;
  shown.metresASecond = area->MetresASecond();
  Announce(QStringLiteral("Speed ") + FlightText(shown));
}

void SayWhereabouts() {
  const Window& w = Form();
  if (!w.state.scene) return;
  Announce(WhereaboutsInWords(w.state.flight.Obj[0], w.state.scene->heights));
}

void Map_MoveTo(float x, float z) {
  Window& w = Form();
  if (!w.state.scene) return;  // not started yet
  Motor::ObjState& viewer = w.state.flight.Obj[0];
  viewer.x = -x;  // the stored position is the eye's negated
  viewer.z = -z;
  ShowEyeOnMap(w);
}

QString Map_PlaceText() {
  Window& w = Form();
  if (!w.state.scene) return {};
  const Motor::ObjState& viewer = w.state.flight.Obj[0];
  const auto [mapX, mapZ] = MapPositionOf(viewer);
  QString text = QStringLiteral("map position %1, %2, heading %3 degrees")
                     .arg(NumberText(mapX), NumberText(mapZ), NumberText(viewer.angleY));
  const QString earth = WhereaboutsText(viewer, w.state.scene->heights);
  if (!earth.isEmpty()) text += QStringLiteral("; ") + earth;
  return text;
}

void HomeKey() {
  if (auto* bar = qobject_cast<QAbstractSlider*>(QApplication::focusWidget())) {
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    return;
  }
  ViewState& v = Form().state;
  if (Started != 0 && v.scene) v.flight.Obj[0] = Motor::SceneStart(*v.scene);
}

void HScroll4_Scroll() { Form().state.flight.DayClock = Motor::DayClockFromSlider(ClockStartBar(Form())->value()); }

// Closing the window ends the run at once, also in the middle of start-up;
// the unload always proceeds.
void Form_Unload(std::int16_t&) {
  CancelImports();       // an import waiting on a read would hold the end
  RenderThread::Stop();  // after its frame in progress: no GL call once the context is gone
  Form().ReleaseContext();
  Platform::End(0);
}

}  // namespace Form1
