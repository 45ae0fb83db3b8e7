// The GL view in the real window: start-up on the first tick with the default
// data, mouse look, focus after a click, the zoom buttons, "move0", resizes,
// the viewport on a scaled screen, the tick while minimised and closing
// mid-start-up.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ControlRoles.h"
#include "app/Form1.h"
#include "app/KeyState.h"
#include "app/Platform.h"
#include "app/RenderThread.h"
#include "app/ViewBound.h"
#include "app/Window.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

using namespace Form1;

namespace {

struct Ended {
  int status;
};

// The default data lies in terrain/ beside the executables; the viewer runs from there.
bool EnterDataFolder() {
  const QString bin = QCoreApplication::applicationDirPath();
  return QFileInfo::exists(bin + QStringLiteral("/terrain/heightmap.raw")) && QDir::setCurrent(bin);
}

void MoveMouse(QObject* target, QPointF at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
}

std::array<GLint, 4> Viewport() {
  std::array<GLint, 4> v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}

// The view's own viewport, read where its context is current (the render
// thread, once it draws) after the frame in progress.
std::array<GLint, 4> ViewViewport() {
  std::array<GLint, 4> v{};
  WithViewContext([&] { v = Viewport(); });
  return v;
}

// A tick, and its frame shown.
void TickAndWait() {
  Timer1_Timer();
  WaitForFrame();
}

// The real window, with its buffer swaps counted and a look at each frame
// just before it is shown.
class ProbedWindow : public Window {
 public:
  ProbedWindow() : Window(Timers::Held) {}
  int swaps = 0;
  std::function<void()> beforeSwap;

  void PresentFrame(bool exposed) override {
    ++swaps;
    if (beforeSwap) beforeSwap();
    Window::PresentFrame(exposed);
  }
};

// A test that needs the GL context starts the engine itself when it runs alone.
void EnsureStarted() {
  if (Started == 0) Timer1_Timer();
}

std::array<GLubyte, 3> BackBufferPixel(int x, int y) {
  std::array<GLubyte, 3> rgb{};
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

// The whole view's back buffer, RGB rows bottom first.
std::vector<GLubyte> BackBuffer(QSize size) {
  std::vector<GLubyte> rgb(static_cast<std::size_t>(size.width()) * size.height() * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width(), size.height(), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return rgb;
}

// A child run on a screen scaled by 2 (QT_SCALE_FACTOR): at start and after
// "-" and "+" the viewport covers the view's device pixels and the picture
// reaches the view's far corner; mouse look keeps to logical pixels. Says
// what it saw on standard error.
int ScaledScreen(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!EnterDataFolder()) return 4;
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    std::exit(5);
  };
  ProbedWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 6;
  const double ratio = window.Pic1->devicePixelRatioF();
  if (ratio != 2.0) {
    std::fprintf(stderr, "device pixel ratio %g, not 2\n", ratio);
    return 7;
  }
  std::array<GLubyte, 3> corner{};
  QSize device;
  window.beforeSwap = [&] { corner = BackBufferPixel(device.width() - 1, device.height() - 1); };
  int failures = 0;
  const std::pair<const char*, QPushButton*> steps[] = {
      {"at start", nullptr}, {"after -", window.Command2}, {"after +", window.Command1}};
  for (const auto& [step, button] : steps) {
    const QSize before = window.Pic1->size();
    if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
    if (button != nullptr && window.Pic1->size() == before) {
      std::fprintf(stderr, "%s: the view kept its size\n", step);
      ++failures;
    }
    device = window.Pic1->size() * 2;
    corner = {};
    TickAndWait();
    const std::array<GLint, 4> v = ViewViewport();
    if (v != std::array<GLint, 4>{0, 0, device.width(), device.height()}) {
      std::fprintf(stderr, "%s: viewport %d x %d, the view has %d x %d device pixels\n", step, v[2], v[3],
                   device.width(), device.height());
      ++failures;
    }
    if (corner == std::array<GLubyte, 3>{0, 0, 0}) {
      std::fprintf(stderr, "%s: the view's top-right corner is black: the picture does not reach it\n", step);
      ++failures;
    }
  }
  // Mouse look stays in the logical pixels of the mouse events: the right edge
  // is as far right as ever.
  const QSize view = window.Pic1->size();
  MoveMouse(window.Pic1, QPointF(view.width(), view.height() / 2.0));
  const float heading = static_cast<float>(view.width()) / 2.0f / static_cast<float>(view.height()) * 800.0f;
  if (std::abs(window.state.flight.Obj[0].angleY - heading) > 1e-3f) {
    std::fprintf(stderr, "heading %g at the right edge, not %g\n", window.state.flight.Obj[0].angleY, heading);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

// A child run: the window closes during the terrain build's first yield.
int CloseDuringStartUp(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!EnterDataFolder()) return 4;
  Window window(Window::Timers::Held);
  window.show();
  QTimer::singleShot(0, &window, [&] { window.close(); });
  Timer1_Timer();  // start-up yields to the event loop while it builds the terrain
  std::puts("start-up finished");
  return 3;
}

// A child run: the window, with its own timers, closed while the render
// thread draws; the close ends the run (status 0). Says on standard error
// whether the frames were on the render thread.
// The window that says so when a frame reaches its swap once the context is
// gone; it gives a frame in progress the time to get there.
class ClosingWindow : public Window {
 public:
  std::atomic<bool> gone{false};
  std::atomic<int> swaps{0};  // counted where the frames are shown, the render thread too

  void ReleaseContext() override {
    Window::ReleaseContext();
    gone = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void PresentFrame(bool exposed) override {
    if (gone) std::fprintf(stderr, "a frame after the context was gone\n");
    ++swaps;
    Window::PresentFrame(exposed);
  }
};

int CloseWhileDrawing(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!EnterDataFolder()) return 4;
  ClosingWindow window;
  window.show();
  // Closes once three frames are shown, however slowly a sanitized build on a
  // busy machine draws them. The check returns to the event loop each time:
  // it may run inside start-up's own yields, which must go on.
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &window, [&] {
    if (Started == 0 || window.swaps < 3) return;
    check.stop();
    std::fprintf(stderr, "%s\n", FramesOnRenderThread() ? "render thread" : "window's thread");
    window.close();
  });
  check.start(50);
  app.exec();
  return 3;
}

// A child run that writes the frames of a table of states to `path`, each
// read back just before it is shown, and checks they were drawn on the thread
// its environment asks for: the render thread ("threaded") or the window's.
int FramesOfStates(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4 || !EnterDataFolder()) return 4;
  const bool threaded = std::string(argv[3]) == "threaded";
  ProbedWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 6;
  QThread* const windowThread = QThread::currentThread();
  std::vector<GLubyte> frame;
  QSize size;
  bool elsewhere = false;
  window.beforeSwap = [&] {
    frame = BackBuffer(size);
    elsewhere = QThread::currentThread() != windowThread;
  };
  size = window.Pic1->size();
  Timer1_Timer();  // start-up, and its frame on the window's thread
  window.state.flight.KeysActive = 1;
  const std::pair<const char*, std::function<void()>> states[] = {
      {"start", [] {}},
      {"after +", [&] { QTest::mouseClick(window.Command1, Qt::LeftButton); }},
      {"after the fog moved", [&] { window.HScroll6->setValue(window.HScroll6->value() / 2); }},
      {"after the lighting bars and the fog start moved",
       [&] {
         window.HScroll7->setValue(window.HScroll7->value() - 300);
         window.HScroll8->setValue(window.HScroll8->value() - 300);
         window.HScroll9->setValue(window.HScroll9->value() + 400);
         window.HScroll5->setValue(window.HScroll5->value() + 2000);
       }},
      {"after the emission moved", [&] { window.HScroll10->setValue(window.HScroll10->value() + 300); }},
      {"after a key held", [] { KeyPressed(VK_UP); }},
      {"still held", [] {}},
  };
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 7;
  int failures = 0;
  std::vector<GLubyte> before;
  for (const auto& [state, act] : states) {
    act();
    QCoreApplication::processEvents();
    size = window.Pic1->size();
    frame.clear();
    TickAndWait();
    // Each change reaches the frame: a value the frame's copy leaves out shows nothing.
    const char* wrong = frame.empty()           ? "no frame"
                        : elsewhere != threaded ? "drawn on the wrong thread"
                        : frame == before       ? "the same frame as before it"
                                                : nullptr;
    if (wrong != nullptr) {
      std::fprintf(stderr, "%s: %s\n", state, wrong);
      ++failures;
    }
    std::fwrite(frame.data(), 1, frame.size(), out);
    before = frame;
  }
  std::fclose(out);
  KeyReleased(VK_UP);
  return failures == 0 ? 0 : 1;
}

}  // namespace

class ViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void resizeBeforeTheContextReachesNoGL();
  void firstTickStartsTheEngineAndDrawsTheScene();
  void resizeAfterTheContextMovesTheViewport();
  void clickOnTheViewKeepsTheFocusInThePanel();
  void mouseLook_data();
  void mouseLook();
  void mouseOverTheGLSurfaceLooksToo();
  void heldButtonFreezesTheAngles();
  void collapsedViewLeavesTheAnglesAlone();
  void zoomButtons();
  void zoomStopsAtTheScreen();
  void zoomOutStopsWhereItCanComeBack();
  void viewportCountsDevicePixels();
  void viewBound_data();
  void viewBound();
  void move0();
  void clockSlider();
  void minimisedTickDrawsNothing();
  void exposeBetweenFramesShowsTheLastFrame();
  void closingDuringStartUpEndsAtOnce();
  void renderThreadDrawsTheWindowThreadsFrames();
  void closingWhileTheRenderThreadDrawsEndsWithStatus0();
  void renderThreadDrawsAfterEveryStart();

 private:
  std::unique_ptr<ProbedWindow> w;
};

void ViewTest::initTestCase() {
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string& title) {
    QFAIL(qPrintable(
        QStringLiteral("unexpected box %1: %2").arg(QString::fromStdString(title), QString::fromStdString(text))));
  };
  Platform::TestHooks.end = [](int status) { throw Ended{status}; };
  QVERIFY2(EnterDataFolder(), "no default data beside the test executable; build the project first");
  w = std::make_unique<ProbedWindow>();
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

// Each case starts from the window as it opened: the viewer at its start, the
// focus on the view.
void ViewTest::init() {
  w->state.flight.Obj[0] = Motor::ViewerStart;
  w->Pic1->setFocus();
}

// Before the first tick the view has no context. A context of the test's own
// is current meanwhile, so that a GL call that got through would land on it.
void ViewTest::resizeBeforeTheContextReachesNoGL() {
  const bool made = std::exchange(w->state.contextMade, false);  // made once an earlier case started
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext own;
  QVERIFY(own.create());
  QVERIFY(own.makeCurrent(&surface));
  const auto restore = qScopeGuard([&] {
    own.doneCurrent();
    w->state.contextMade = made;
    if (made) w->Pic1->gl().MakeCurrent();
    w->Pic1->resize(553, 417);
  });
  glViewport(0, 0, 7, 5);
  w->Pic1->resize(500, 400);  // raises pic1_Resize
  QCOMPARE(Viewport(), (std::array<GLint, 4>{0, 0, 7, 5}));
  w->Pic1->resize(553, 417);
  QCOMPARE(Viewport(), (std::array<GLint, 4>{0, 0, 7, 5}));
  QCOMPARE(QOpenGLContext::currentContext(), &own);
}

void ViewTest::firstTickStartsTheEngineAndDrawsTheScene() {
  // A mouse move before the first tick sets the angles; start-up puts them back.
  if (Started != 0) QSKIP("an earlier case took the first tick; this case checks it first or alone");
  MoveMouse(w->Pic1, QPointF(10, 10));
  QVERIFY(w->state.flight.Obj[0].angleY != 0.0f);
  std::vector<std::vector<GLubyte>> frames;  // each as the tick drew it, just before it is shown
  const QSize size = w->Pic1->size();
  w->beforeSwap = [&] { frames.push_back(BackBuffer(size)); };
  const auto unprobe = qScopeGuard([&] { w->beforeSwap = nullptr; });
  Timer1_Timer();
  QCOMPARE(Started, std::int16_t{1});
  QVERIFY(w->state.contextMade);
  QCOMPARE(w->state.flight.Obj[0].angleX, 0.0f);
  QCOMPARE(w->state.flight.Obj[0].angleY, 0.0f);
  QCOMPARE(w->state.flight.DayClock, 43200.0f + 0.015625f);
  QCOMPARE(w->Text3->text(), QStringLiteral("-172"));
  QCOMPARE(w->Text8->text(), QStringLiteral("600"));
  QCOMPARE(w->Text9->text(), QStringLiteral("600"));
  QCOMPARE(w->Text15->text(), QStringLiteral("12"));
  QCOMPARE(w->Text16->text(), QStringLiteral("0"));
  QCOMPARE(w->Label1->text(), QStringLiteral("1"));
  bool lists = false;
  WithViewContext(
      [&] { lists = glIsList(w->state.scene->lists.terrainList) && glIsList(w->state.scene->lists.skyList); });
  QVERIFY(lists);
  QCOMPARE(w->Shape2->width(), static_cast<int>(std::lrint(8175.0 / 1947.0 * 1946 / 15)));

  // The view no longer shows its light-blue background but the scene.
  TickAndWait();
  QCoreApplication::processEvents();
  const QImage screen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, w->Pic1->mapToGlobal(QPoint(0, 0)).x(),
                                         w->Pic1->mapToGlobal(QPoint(0, 0)).y(), 553, 417)
                            .toImage();
  int lightBlue = 0, samples = 0;
  for (int y = 5; y < 417; y += 37) {
    for (int x = 5; x < 553; x += 41) {
      ++samples;
      lightBlue += screen.pixelColor(x, y) == QColor(192, 192, 255);
    }
  }
  QVERIFY2(lightBlue < samples / 10,
           qPrintable(QStringLiteral("%1 of %2 samples light blue").arg(lightBlue).arg(samples)));
  QVERIFY(screen.pixelColor(276, 40) != screen.pixelColor(276, 400));  // sky above, ground below

  // The second frame, under the same camera, is the first again, byte for byte.
  QCOMPARE(frames.size(), std::size_t{2});
  std::size_t differ = 0;
  for (std::size_t i = 0; i < frames[0].size(); ++i) differ += frames[0][i] != frames[1][i];
  QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 bytes of the first and second frames differ").arg(differ)));
}

void ViewTest::resizeAfterTheContextMovesTheViewport() {
  EnsureStarted();
  w->Pic1->resize(400, 300);
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 400, 300}));
  w->Pic1->resize(553, 417);
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 553, 417}));
}

// A click on the view, sent through the X server to the GL surface's own
// window, gives the focus to the view and leaves it inside the panel: Tab
// then moves on to "+" and Space presses it.
void ViewTest::clickOnTheViewKeepsTheFocusInThePanel() {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) QSKIP("xdotool is not installed");
  auto send = [&](const QString& command) { QCOMPARE(QProcess::execute(xdotool, command.split(QLatin1Char(' '))), 0); };
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  EnsureStarted();
  const auto restore = qScopeGuard([&] {
    w->Pic1->resize(553, 417);
    w->Pic1->setFocus();
  });
  auto* surface = w->Pic1->gl().Surface();
  QTRY_VERIFY(surface->isExposed());
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Pic1));  // the surface's arrival took nothing

  // Through Qt alone.
  w->Check12->setFocus();
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Pic1));

  // Through the X server, as the user clicks, while another window has the
  // keyboard: the click brings it back, as a click on the panel would.
  w->Check12->setFocus();
  w->state.flight.KeysActive = 0;
  QWidget other;
  other.setGeometry(900, 700, 100, 100);  // clear of the view
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  send(QStringLiteral("mousemove --window %1 100 100 click 1").arg(surface->winId()));
  QTRY_COMPARE(w->state.flight.KeysActive, std::int16_t{1});
  QTRY_VERIFY(w->isActiveWindow());
  send(QStringLiteral("key Tab"));
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Command1));
  QCOMPARE(QGuiApplication::focusWindow(), w->windowHandle());
  send(QStringLiteral("key space"));
  QTRY_COMPARE(w->Pic1->size(), QSize(664, 500));
}

void ViewTest::mouseLook_data() {
  QTest::addColumn<QPointF>("at");
  QTest::addColumn<float>("pitch");
  QTest::addColumn<float>("heading");
  QTest::newRow("centre") << QPointF(276.5, 208.5) << 0.0f << 0.0f;
  QTest::newRow("top edge clamps") << QPointF(276.5, 0) << -90.0f << 0.0f;
  QTest::newRow("bottom edge clamps") << QPointF(276.5, 417) << 90.0f << 0.0f;
  QTest::newRow("left edge") << QPointF(0, 208.5) << 0.0f << -530.45563f;
  QTest::newRow("right edge") << QPointF(553, 208.5) << 0.0f << 530.45563f;
  // Crosswise: the vertical offset is divided by the width.
  QTest::newRow("a little down") << QPointF(276.5, 258.5) << 36.166365f << 0.0f;
}

void ViewTest::mouseLook() {
  QFETCH(QPointF, at);
  QFETCH(float, pitch);
  QFETCH(float, heading);
  w->state.flight.Obj[0].angleX = 33;
  w->state.flight.Obj[0].angleY = 44;
  MoveMouse(w->Pic1, at);
  QVERIFY(std::abs(w->state.flight.Obj[0].angleX - pitch) < 1e-3f);
  QVERIFY(std::abs(w->state.flight.Obj[0].angleY - heading) < 1e-3f);
  QCOMPARE(w->state.flight.Obj[0].y, -172.0f);  // nothing else is touched
}

void ViewTest::mouseOverTheGLSurfaceLooksToo() {
  EnsureStarted();
  auto* gl = w->Pic1->gl().Surface();
  QTRY_VERIFY(gl->isExposed());  // again, after an earlier case's resizes
  MoveMouse(gl, QPointF(553, 208.5));
  QVERIFY(std::abs(w->state.flight.Obj[0].angleY - 530.45563f) < 1e-3f);
}

void ViewTest::heldButtonFreezesTheAngles() {
  MoveMouse(w->Pic1, QPointF(400, 300), Qt::LeftButton);
  QCOMPARE(w->state.flight.Obj[0].angleX, 0.0f);
  QCOMPARE(w->state.flight.Obj[0].angleY, 0.0f);
  MoveMouse(w->Pic1, QPointF(276.5, 0));  // released: jumps to the pointer
  QCOMPARE(w->state.flight.Obj[0].angleX, -90.0f);
}

void ViewTest::collapsedViewLeavesTheAnglesAlone() {
  w->state.flight.Obj[0].angleX = 12;
  w->state.flight.Obj[0].angleY = 34;
  for (QSize size : {QSize(0, 417), QSize(553, 0)}) {
    w->Pic1->resize(size);
    MoveMouse(w->Pic1, QPointF(3, 3));
    QCOMPARE(w->state.flight.Obj[0].angleX, 12.0f);
    QCOMPARE(w->state.flight.Obj[0].angleY, 34.0f);
  }
  w->Pic1->resize(553, 417);
}

void ViewTest::zoomButtons() {
  EnsureStarted();
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  // 8295 x 6255 twips times 1.2 is 9954 x 7506: 663.6 x 500.4 pixels.
  QCOMPARE(w->Pic1->size(), QSize(664, 500));
  QCOMPARE(w->Pic1->pos(), QPoint(192, 8));
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 664, 500}));
  QTest::mouseClick(w->Command2, Qt::LeftButton);
  QCOMPARE(w->Pic1->size(), QSize(553, 417));
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 553, 417}));
}

// The window holds the whole view after every click: it opens 765 x 697
// pixels, keeps 20 pixels right of and below the view as it grows with it,
// and comes back to its start size with the view. On the 1280 x 1024 screen
// "+" takes the view 553, 664, 797, 956 pixels wide; the next, 1147, would
// need a window 1359 pixels wide, so the clicks after that do nothing.
void ViewTest::zoomStopsAtTheScreen() {
  EnsureStarted();
  const QSize startWindow = w->size();
  const auto restore = qScopeGuard([&] {
    w->Pic1->resize(553, 417);
    w->resize(startWindow);
  });
  QCOMPARE(startWindow, QSize(765, 697));
  QCOMPARE(w->screen()->availableGeometry().size(), QSize(1280, 1024));
  const auto holdsTheView = [&](const char* after) {
    const QRect view = w->Pic1->geometry();
    if (!w->rect().contains(view)) {
      qWarning("after %s the window is %d x %d; the view reaches %d, %d", after, w->width(), w->height(),
               view.right() + 1, view.bottom() + 1);
      return false;
    }
    return true;
  };
  const std::vector<std::pair<QSize, QSize>> up = {
      {{664, 500}, {876, 697}}, {{797, 600}, {1009, 697}}, {{956, 720}, {1168, 748}}};
  int steps = 0;
  for (int i = 0; i < 30; ++i) {
    const QSize before = w->Pic1->size();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    if (w->Pic1->size() == before) continue;
    QVERIFY(holdsTheView("\"+\""));
    QVERIFY(steps < static_cast<int>(up.size()));
    QCOMPARE(w->Pic1->size(), up[steps].first);
    QCOMPARE(w->size(), up[steps].second);
    ++steps;
  }
  QCOMPARE(steps, 3);
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 956, 720}));
  // "-" still works from there and retraces the steps, the window with it.
  for (int i = steps - 2; i >= -1; --i) {
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(holdsTheView("\"-\""));
    QCOMPARE(w->size(), i >= 0 ? up[i].second : startWindow);
  }
  QCOMPARE(w->Pic1->size(), QSize(553, 417));
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 553, 417}));
}

// Thirty clicks on "-" take the view down 28 steps, to 3 x 2 pixels, where a
// side would no longer shrink; 28 clicks on "+" bring back the start exactly,
// and the viewport follows all the way.
void ViewTest::zoomOutStopsWhereItCanComeBack() {
  EnsureStarted();
  const auto restore = qScopeGuard([&] { w->Pic1->resize(553, 417); });
  int steps = 0;
  for (int i = 0; i < 30; ++i) {
    const QSize before = w->Pic1->size();
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    steps += w->Pic1->size() != before;
  }
  QCOMPARE(steps, 28);
  QCOMPARE(w->Pic1->size(), QSize(3, 2));
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 3, 2}));
  for (int i = 0; i < steps; ++i) QTest::mouseClick(w->Command1, Qt::LeftButton);
  QCOMPARE(w->Pic1->size(), QSize(553, 417));
  QCOMPARE(ViewViewport(), (std::array<GLint, 4>{0, 0, 553, 417}));
}

// The viewport takes the view's device pixels, after every resize; mouse look
// stays in logical ones (the child run on a scaled screen checks both).
void ViewTest::viewportCountsDevicePixels() {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scaled-screen")});
  QVERIFY(child.waitForFinished(60000));
  const QByteArray said = child.readAllStandardError();
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QVERIFY2(child.exitCode() == 0,
           qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(QString::fromLocal8Bit(said))));
}

// The GL limit counts device pixels and comes in only with a context; the
// window under test can reach neither case, its screen being the smaller bound.
void ViewTest::viewBound_data() {
  QTest::addColumn<QSize>("next");
  QTest::addColumn<QSize>("screen");
  QTest::addColumn<QSize>("glLimit");
  QTest::addColumn<double>("ratio");
  QTest::addColumn<bool>("fits");
  QTest::newRow("on the screen") << QSize(1147, 864) << QSize(1280, 1024) << QSize(16384, 16384) << 1.0 << true;
  QTest::newRow("the screen's size") << QSize(1280, 1024) << QSize(1280, 1024) << QSize(16384, 16384) << 1.0 << true;
  QTest::newRow("wider than the screen") << QSize(1281, 800) << QSize(1280, 1024) << QSize(16384, 16384) << 1.0
                                         << false;
  QTest::newRow("taller than the screen")
      << QSize(1000, 1025) << QSize(1280, 1024) << QSize(16384, 16384) << 1.0 << false;
  QTest::newRow("wider than GL") << QSize(9000, 1000) << QSize(10000, 8000) << QSize(8192, 8192) << 1.0 << false;
  QTest::newRow("taller than GL") << QSize(1000, 9000) << QSize(10000, 10000) << QSize(8192, 8192) << 1.0 << false;
  QTest::newRow("GL's size") << QSize(8192, 4096) << QSize(10000, 8000) << QSize(8192, 4096) << 1.0 << true;
  QTest::newRow("device pixels past GL") << QSize(5000, 4000) << QSize(7680, 4320) << QSize(8192, 8192) << 2.0 << false;
  QTest::newRow("device pixels within GL")
      << QSize(4096, 3000) << QSize(7680, 4320) << QSize(8192, 8192) << 2.0 << true;
  QTest::newRow("no context: the screen alone") << QSize(9000, 7000) << QSize(10000, 8000) << QSize() << 1.0 << true;
  QTest::newRow("no screen: GL alone") << QSize(9000, 1000) << QSize() << QSize(8192, 8192) << 1.0 << false;
}

void ViewTest::viewBound() {
  QFETCH(QSize, next);
  QFETCH(QSize, screen);
  QFETCH(QSize, glLimit);
  QFETCH(double, ratio);
  QFETCH(bool, fits);
  QCOMPARE(ViewFits(next, screen, glLimit, ratio), fits);
}

void ViewTest::move0() {
  EnsureStarted();
  w->state.flight.Obj[0] = {120.0f, -50.0f, -300.0f, 12.0f, 200.0f, 0.0f, 0.05f};
  QVERIFY(w->Command3->isHidden());
  w->Command3->click();
  Timer1_Timer();
  QCOMPARE(w->Text1->text(), QStringLiteral("90"));
  QCOMPARE(w->Text2->text(), QStringLiteral("0"));
  QCOMPARE(w->Text4->text(), QStringLiteral("0"));
  QCOMPARE(w->Text5->text(), QStringLiteral("0"));
  QCOMPARE(w->Text3->text(), QStringLiteral("-50"));  // the height stays
  QCOMPARE(w->Text8->text(), QStringLiteral("600"));
  QCOMPARE(w->Text9->text(), QStringLiteral("600"));
}

void ViewTest::clockSlider() {
  w->HScroll4->setValue(250);
  HScroll4_Scroll();
  QCOMPARE(w->state.flight.DayClock, 21600.0f);
  w->HScroll4->setValue(500);
}

// While the window is minimised a tick draws nothing and swaps nothing; the
// clock, the frame counter, the light-angle read-out and AnimPhase go on
// exactly as in a drawn tick.
void ViewTest::minimisedTickDrawsNothing() {
  EnsureStarted();
  const auto restore = qScopeGuard([&] {
    w->showNormal();
    w->HScroll1->setValue(15000);
    w->Label1->setText(QStringLiteral("0"));
  });
  w->HScroll1->setValue(22000);  // Text16 shows arcsin(-0.5)
  struct Effects {
    float clock;
    QString label1, text15, text16;
    std::int16_t phase0, phase1;
  };
  auto tick = [&](bool minimised) {
    if (minimised) {
      w->showMinimized();
    } else {
      w->showNormal();
    }
    QCoreApplication::processEvents();
    QCOMPARE(w->isMinimized(), minimised);
    w->state.flight.DayClock = 43235.984375f;  // the tick takes the read-out to 12.01
    w->Label1->setText(QStringLiteral("5"));
    w->Text16->setText(QStringLiteral("Text16"));
    w->state.flight.counters.AnimPhase[0] = 13;
    w->state.flight.counters.AnimPhase[1] = 14;
    // A colour no frame has, to see whether the tick drew over it.
    WithViewContext([] {
      glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    });
    const int swaps = w->swaps;
    TickAndWait();
    bool untouched = false;
    WithViewContext([&] { untouched = BackBufferPixel(276, 208) == std::array<GLubyte, 3>{255, 0, 255}; });
    QCOMPARE(w->swaps - swaps, minimised ? 0 : 1);
    if (minimised) QVERIFY2(untouched, "a minimised tick drew");
  };
  auto effects = [&] {
    return Effects{w->state.flight.DayClock,
                   w->Label1->text(),
                   w->Text15->text(),
                   w->Text16->text(),
                   w->state.flight.counters.AnimPhase[0],
                   w->state.flight.counters.AnimPhase[1]};
  };
  tick(false);
  const Effects drawn = effects();
  QCOMPARE(drawn.text16, QStringLiteral("-0.5235988"));
  QCOMPARE(drawn.phase0, std::int16_t{14});
  QCOMPARE(drawn.phase1, std::int16_t{1});
  tick(true);
  const Effects skipped = effects();
  QCOMPARE(skipped.clock, drawn.clock);
  QCOMPARE(skipped.label1, drawn.label1);
  QCOMPARE(skipped.text15, drawn.text15);
  QCOMPARE(skipped.text16, drawn.text16);
  QCOMPARE(skipped.phase0, drawn.phase0);
  QCOMPARE(skipped.phase1, drawn.phase1);
}

// An expose between two frames shows the last frame again, whatever the back
// buffer held: not black, not what was left in it.
void ViewTest::exposeBetweenFramesShowsTheLastFrame() {
  EnsureStarted();
  if (qEnvironmentVariable("QUARVEL_RENDER_THREAD") == QLatin1String("0") ||
      !QOpenGLContext::supportsThreadedOpenGL()) {
    QVERIFY(!FramesOnRenderThread());
    QSKIP("the window's thread draws the frames: an expose shows black");
  }
  QVERIFY(FramesOnRenderThread());  // by default, wherever the platform allows
  auto* surface = w->Pic1->gl().Surface();
  QTRY_VERIFY(surface->isExposed());
  const auto shown = [&] {
    QCoreApplication::processEvents();
    const QPoint at = w->Pic1->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 553, 417).toImage();
  };
  TickAndWait();
  const QImage frame = shown();
  WithViewContext([] {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  });
  QExposeEvent expose(QRegion(0, 0, 553, 417));
  QCoreApplication::sendEvent(surface, &expose);
  WithViewContext([] {});  // after the expose's frame
  QCOMPARE(shown(), frame);
}

void ViewTest::closingDuringStartUpEndsAtOnce() {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--close-during-start-up")});
  QVERIFY(child.waitForFinished(60000));
  const QByteArray out = child.readAllStandardOutput();
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 0);
  QVERIFY2(!out.contains("start-up finished"), out.constData());
}

// The same frames, byte for byte, whether the render thread draws them or
// the window's thread: at start, after "+", after a lighting and a fog bar
// moved and while a key is held.
void ViewTest::renderThreadDrawsTheWindowThreadsFrames() {
  if (!QOpenGLContext::supportsThreadedOpenGL()) QSKIP("this platform draws on the window's thread only");
  const QString folder = QDir::tempPath();
  std::vector<QByteArray> frames;
  for (const char* path : {"threaded", "window"}) {
    const QString file =
        folder +
        QStringLiteral("/quarvel-frames-%1-%2").arg(QCoreApplication::applicationPid()).arg(QString::fromLatin1(path));
    const auto remove = qScopeGuard([&] { QFile::remove(file); });
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARVEL_RENDER_THREAD"),
               std::string(path) == "threaded" ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--frames-of-states"), file, QString::fromLatin1(path)});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray said = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("%1: exit %2: %3")
                            .arg(QString::fromLatin1(path))
                            .arg(child.exitCode())
                            .arg(QString::fromLocal8Bit(said))));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    frames.push_back(written.readAll());
  }
  QVERIFY(!frames[0].isEmpty());
  QCOMPARE(frames[0].size(), frames[1].size());
  qsizetype differ = 0;
  for (qsizetype i = 0; i < frames[0].size(); ++i) differ += frames[0][i] != frames[1][i];
  QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 bytes differ").arg(differ)));
}

void ViewTest::closingWhileTheRenderThreadDrawsEndsWithStatus0() {
  QProcess child;
  // The leak check at the child's end stops every thread with ptrace, which
  // under load can outlast the wait; the parent's run keeps the leak check.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
  }
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--close-while-drawing")});
  const bool ended = child.waitForFinished(180000);
  if (!ended) child.kill();
  // Read once: the failure message of a check is built whether or not it fails.
  const QByteArray said = child.readAllStandardError();
  QVERIFY2(ended, said.constData());
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QVERIFY2(child.exitCode() == 0, said.constData());
  if (QOpenGLContext::supportsThreadedOpenGL() && qEnvironmentVariable("QUARVEL_RENDER_THREAD") != QLatin1String("0")) {
    QCOMPARE(said, QByteArray("render thread\n"));
  }
}

// The render thread, started again and again, draws the tick's frame after
// each start: a thread that left after its start would leave the window's
// thread waiting for that frame for ever.
void ViewTest::renderThreadDrawsAfterEveryStart() {
  if (!RenderThread::Wanted()) QSKIP("this run draws on the window's thread only");
  EnsureStarted();
  WaitForFrame();
  constexpr int Starts = 100;
  constexpr std::chrono::seconds Limit{5};
  for (int start = 1; start <= Starts; ++start) {
    RenderThread::Stop();
    QVERIFY(RenderThread::Start(
        w->Pic1->gl(), w->state.viewport, [this](bool exposed) { w->PresentFrame(exposed); }, std::nullopt));
    const int swaps = w->swaps;
    Timer1_Timer();
    QVERIFY2(RenderThread::WaitForFrameFor(Limit),
             qPrintable(QStringLiteral("start %1: no frame shown within %2 s").arg(start).arg(Limit.count())));
    QCOMPARE(w->swaps, swaps + 1);
  }
  QVERIFY(FramesOnRenderThread());
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--close-while-drawing") return CloseWhileDrawing(argc, argv);
  if (argc > 3 && std::string(argv[1]) == "--frames-of-states") return FramesOfStates(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--close-during-start-up") return CloseDuringStartUp(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--scaled-screen") return ScaledScreen(argc, argv);
  QApplication app(argc, argv);
  ViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "view_test.moc"
