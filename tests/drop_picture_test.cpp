// The window under a real X server: a path dropped on it (taken only as one
// local file, refused with a box while the flight goes on, its landscape
// loaded in place when good, drawn as a start on it would draw it), and the
// picture key writing the view into the pictures folder with
// its name in the status line and on the accessibility bus.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QOpenGLContext>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DemRasters.h"
#include "app/ControlRoles.h"
#include "app/DataPlaces.h"
#include "app/Drop.h"
#include "app/Form1.h"
#include "app/KeyState.h"
#include "app/Platform.h"
#include "app/SceneReload.h"
#include "app/StatusLine.h"
#include "app/ViewPicture.h"
#include "app/Window.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "engine/Relief.h"
#include "engine/Scene.h"
#include "format/PlacementFile.h"

using namespace Form1;

namespace {

struct Ended {
  int status;
};

// The default data lies in terrain/ beside the executables; the viewer runs from there.
QString DefaultData() { return QCoreApplication::applicationDirPath() + QStringLiteral("/terrain"); }

bool EnterDataFolder() {
  return QFileInfo::exists(DefaultData() + QStringLiteral("/heightmap.raw")) &&
         QDir::setCurrent(QCoreApplication::applicationDirPath());
}

std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

// Whether the window (or the view's GL surface, where the drag-and-drop
// protocol hands a drag over the view) takes a drag of `data` entering it.
bool EnterAccepted(QObject* window, const QMimeData* data) {
  QDragEnterEvent enter(QPoint(400, 200), Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  return enter.isAccepted();
}

void Drop(QObject* window, const QMimeData* data) {
  QDropEvent drop(QPointF(400, 200), Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
}

// The view's last frame as its context holds it (the back buffer, which
// keeps it after the swap here), upright.
QImage ViewPixels(QSize size) {
  std::vector<unsigned char> rows(static_cast<std::size_t>(size.width()) * size.height() * 3);
  WithViewContext([&] {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
  });
  return QImage(rows.data(), size.width(), size.height(), size.width() * 3, QImage::Format_RGB888).mirrored();
}

// The whole view's back buffer, RGB rows bottom first, where the view's
// context is current.
QByteArray BackBuffer(QSize size) {
  QByteArray rgb(static_cast<qsizetype>(size.width()) * size.height() * 3, '\0');
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width(), size.height(), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return rgb;
}

// The real window, with its frames counted and each read back just before it
// is shown, on the thread that draws it, while `probing` is set.
class ProbedWindow : public Window {
 public:
  ProbedWindow() : Window(Timers::Held) {}
  std::atomic<int> frames{0};
  std::atomic<bool> probing{false};
  QSize probed;  // the view's size in pixels
  QByteArray frame;

  void PresentFrame(bool exposed) override {
    ++frames;
    if (probing) frame = BackBuffer(probed);
    Window::PresentFrame(exposed);
  }
};

// Ticks, each frame shown and the events in between handled (a load's read
// is handed back through them), until `done` holds or a minute has passed.
bool TickUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 60000) return false;
    Timer1_Timer();
    WaitForFrame();
    QCoreApplication::processEvents();
  }
  return true;
}

// A copy of the default data in `folder`, `change` made to its files.
bool CopyDefaultData(const QString& folder, const std::function<bool(const QDir&)>& change) {
  const QDir from(DefaultData()), to(folder);
  for (const QString& name : from.entryList(QDir::Files)) {
    if (!QFile::copy(from.filePath(name), to.filePath(name))) return false;
  }
  return change(to);
}

// The heightmap mirrored east to west: each row's samples in reverse order.
// The 16-bit heights go, so the folder's are heightmap.raw's alone.
bool MirrorHeights(const QDir& folder) {
  // The 16-bit heights would be drawn in its place; a default folder made
  // before make_terrain wrote them has none.
  const QString wide = folder.filePath(QStringLiteral("heightmap16.raw"));
  if (QFile::exists(wide) && !QFile::remove(wide)) return false;
  QFile file(folder.filePath(QStringLiteral("heightmap.raw")));
  if (!file.open(QIODevice::ReadWrite)) return false;
  QByteArray samples = file.readAll();
  if (samples.size() != static_cast<qsizetype>(Terrain::MapBytes)) return false;
  for (qsizetype row = 0; row < samples.size(); row += Terrain::MapSize) {
    std::reverse(samples.begin() + row, samples.begin() + row + Terrain::MapSize);
  }
  return file.seek(0) && file.write(samples) == samples.size();
}

// The default data as imported data: placed on the earth by a placement.txt.
bool PlaceOnTheEarth(const QDir& folder) {
  Format::PlacementRecord r;
  r.crsWkt = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
             R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
  r.crsName = "WGS 84";
  r.epsg = 4326;
  r.origin = {6.0, 49.9};
  r.columnStep = {0.0004, 0};
  r.rowStep = {0, -0.0003};
  r.metresPerStep = 30;
  r.metresPerByte = 10;
  r.seaLevelByte = 0;
  r.seaLevelSample = -98;
  QFile file(folder.filePath(QStringLiteral("placement.txt")));
  const QByteArray text = QByteArray::fromStdString(Format::PlacementText(r));
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A child run: a fresh window started on `folder`; its first frame, read back
// just before it was shown, is written to `out`.
int FirstFrameChild(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!EnterDataFolder()) return 4;
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    std::_Exit(5);
  };
  StartPath = argv[2];
  ProbedWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 6;
  window.probed = window.Pic1->size();
  window.probing = true;
  Timer1_Timer();
  WaitForFrame();
  QFile out(QString::fromLocal8Bit(argv[3]));
  if (window.frame.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(window.frame) != window.frame.size()) {
    return 7;
  }
  return 0;
}

// A child run on a disk that fills up (the full-disk preload in it): the
// picture key pressed, and what the status line then says, on standard output.
int FullDiskPictureChild(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!EnterDataFolder()) return 4;
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    std::_Exit(5);
  };
  Window window(Window::Timers::Held);
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return 6;
  window.Pic1->setFocus();
  QTest::keyClick(window.Pic1, Qt::Key_S, Qt::ControlModifier);
  if (!TickUntil([&] { return window.StatusLine->text().startsWith(QStringLiteral("Picture ")); })) return 7;
  std::fputs(qPrintable(window.StatusLine->text()), stdout);
  return 0;
}

// Points xdg-user-dir's pictures folder at `pictures` (from here on, for
// this process and the commands it runs).
void PicturesAt(const QTemporaryDir& config, const QString& pictures) {
  QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
  QVERIFY(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
  dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\n").arg(pictures).toUtf8());
  dirs.close();
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
}

QStringList PicturesIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("quarvel-*.png")}, QDir::Files, QDir::Name);
}

}  // namespace

class DropPictureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  // A drop on the window.
  void dragEnterTakesOneLocalPath_data();
  void dragEnterTakesOneLocalPath();
  void refusedDropKeepsTheLandscape();
  void goodDropLoadsTheFolderInPlace();
  void cutPictureKeepsTheLandscapeFlying();
  void droppedLandscapeIsDrawnAsAStartOnIt();

  // The vertical exaggeration keys.
  void exaggerationKeysLeaveTheDefaultLandscape();
  void exaggerationKeysRebuildImportedDataInPlace();

  // Home, the open dialog and the title.
  void homeGivesTheStartViewBack();
  void openDialogLoadsInPlace_data();
  void openDialogLoadsInPlace();

  // The picture key and the status line.
  void statusLineUnderTheLoadingBar();
  void statusLineFitsItsText_data();
  void statusLineFitsItsText();
  void pictureKeySavesTheView();
  void picturesOfOneSecondKeepTheirNames();
  void picturesFolder_data();
  void picturesFolder();
  void unwritableFolderIsToldInTheStatusLine();
  void fullDiskIsToldWithItsReason();

 private:
  // The folder at `path` loaded in place of the landscape flown over.
  bool LoadInPlace(const QString& path);
  // A few ticks' flight forward and to the left, each frame shown.
  void Fly();

  std::unique_ptr<ProbedWindow> w;
  std::vector<std::string> boxes;
  // What the loads told: the folders read (with their problem, if any) and swapped in.
  std::vector<std::pair<std::string, std::string>> read;
  std::vector<std::string> swapped;
  QTemporaryDir config, home;
};

void DropPictureTest::initTestCase() {
  Platform::TestHooks.messageBox = [this](const std::string& text, const std::string&) { boxes.push_back(text); };
  Platform::TestHooks.end = [](int status) { throw Ended{status}; };
  TestReloadHooks.read = [this](const std::string& folder, const Motor::LoadProblem* problem) {
    read.emplace_back(folder, problem != nullptr ? problem->file + ": " + problem->problem : std::string());
  };
  TestReloadHooks.swapped = [this](const std::string& folder) { swapped.push_back(folder); };
  QVERIFY(config.isValid() && home.isValid());
  qputenv("HOME", home.path().toLocal8Bit());
  QVERIFY2(EnterDataFolder(), "no default data beside the test executable; build the project first");
  w = std::make_unique<ProbedWindow>();
  w->show();
  w->activateWindow();  // the picture key is the active window's
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  Timer1_Timer();
  WaitForFrame();
  QCOMPARE(Started, std::int16_t{1});
  QVERIFY(w->state.contextMade);
  QCOMPARE(w->windowTitle(), QStringLiteral("Quarvel"));  // the landscape found unasked
}

void DropPictureTest::init() {
  boxes.clear();
  read.clear();
  swapped.clear();
  w->Pic1->setFocus();
}

// --- a drop on the window --------------------------------------------------------

void DropPictureTest::dragEnterTakesOneLocalPath_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("taken");
  QTest::addColumn<bool>("overView");  // sent to the view's GL surface, else to the window
  for (const auto& [kind, taken] : std::vector<std::pair<const char*, bool>>{
           {"a data folder", true},
           {"a file that is not there", true},  // refused when dropped, with a box
           {"two folders", false},
           {"a web address", false},
           {"text", false},
           {"no URL at all", false},
       }) {
    for (const bool overView : {false, true}) {
      QTest::addRow("%s, %s", kind, overView ? "over the view" : "over the panel")
          << QString::fromLatin1(kind) << taken << overView;
    }
  }
}

void DropPictureTest::dragEnterTakesOneLocalPath() {
  QFETCH(QString, kind);
  QFETCH(bool, taken);
  QFETCH(bool, overView);
  QObject* target = overView ? static_cast<QObject*>(w->Pic1->gl().Surface()) : w.get();
  QVERIFY(target != nullptr);
  const QUrl folder = QUrl::fromLocalFile(DefaultData());
  std::unique_ptr<QMimeData> data;
  if (kind == QLatin1String("a data folder")) data = Urls({folder});
  if (kind == QLatin1String("a file that is not there")) data = Urls({QUrl::fromLocalFile(QStringLiteral("/no/such"))});
  if (kind == QLatin1String("two folders")) data = Urls({folder, QUrl::fromLocalFile(QDir::tempPath())});
  if (kind == QLatin1String("a web address")) data = Urls({QUrl(QStringLiteral("https://example.org/hill.tif"))});
  if (kind == QLatin1String("text")) {
    data = std::make_unique<QMimeData>();
    data->setText(DefaultData());
  }
  if (kind == QLatin1String("no URL at all")) data = std::make_unique<QMimeData>();
  QCOMPARE(EnterAccepted(target, data.get()), taken);
  QCOMPARE(DroppedPath(data.get()).has_value(), taken);
  // A drop that was not taken does nothing, not even later.
  if (!taken) {
    Drop(target, data.get());
    QTest::qWait(50);
    QVERIFY(boxes.empty());
  }
}

// A folder without data: a box with the reason, and the window flies on over
// the landscape it had, the loading bar as it was.
void DropPictureTest::refusedDropKeepsTheLandscape() {
  const QTemporaryDir empty;
  const QRect bar = w->Shape2->geometry();
  const bool threaded = FramesOnRenderThread();
  const auto data = Urls({QUrl::fromLocalFile(empty.path())});
  QWindow* view = w->Pic1->gl().Surface();
  QVERIFY(EnterAccepted(view, data.get()));
  Drop(view, data.get());
  QTRY_COMPARE(boxes.size(), std::size_t{1});
  QVERIFY2(QString::fromStdString(boxes.front()).contains(empty.path()), boxes.front().c_str());
  QVERIFY2(QString::fromStdString(boxes.front()).size() > empty.path().size() + 2, boxes.front().c_str());  // and why
  QCOMPARE(w->Shape2->geometry(), bar);
  QCOMPARE(FramesOnRenderThread(), threaded);
  QVERIFY(w->state.contextMade);
  // A held key still moves the viewer on the next tick, whose frame is shown.
  const Motor::ObjState before = w->state.flight.Obj[0];
  w->state.flight.KeysActive = 1;
  KeyPressed(VK_UP);
  Timer1_Timer();
  WaitForFrame();
  KeyReleased(VK_UP);
  QVERIFY(w->state.flight.Obj[0].x != before.x || w->state.flight.Obj[0].z != before.z);
}

// The folder's landscape takes the place of the one flown over, in the same
// window of the same process: its place, its size, the view's zoom and the
// bars as they were; the eye at its start above the new landscape.
void DropPictureTest::goodDropLoadsTheFolderInPlace() {
  QTest::mouseClick(w->Command1, Qt::LeftButton);  // zoomed in, and back after
  const auto unzoom = qScopeGuard([&] { QTest::mouseClick(w->Command2, Qt::LeftButton); });
  w->HScroll7->setValue(w->HScroll7->value() - 300);
  const auto unmove = qScopeGuard([&] { w->HScroll7->setValue(w->HScroll7->value() + 300); });
  const qint64 process = QCoreApplication::applicationPid();
  const WId window = w->winId();
  const QRect geometry = w->geometry();
  const QSize view = w->Pic1->size();
  std::vector<int> bars;
  for (const QScrollBar* bar : w->findChildren<QScrollBar*>()) bars.push_back(bar->value());
  const Motor::Scene* flown = w->state.scene.get();
  w->state.flight.Obj[0] = {120.0f, -50.0f, -300.0f, 12.0f, 200.0f, 0.0f, 0.05f};
  const std::string folder = QDir::cleanPath(QFileInfo(DefaultData()).absoluteFilePath()).toStdString();

  const auto data = Urls({QUrl::fromLocalFile(DefaultData())});
  QVERIFY(EnterAccepted(w.get(), data.get()));
  Drop(w.get(), data.get());
  QVERIFY2(TickUntil([&] { return !swapped.empty(); }), "the folder was not swapped in within a minute");

  QCOMPARE(swapped, std::vector<std::string>{folder});
  QCOMPARE(read, (std::vector<std::pair<std::string, std::string>>{{folder, {}}}));
  QVERIFY2(boxes.empty(), boxes.empty() ? "" : boxes.front().c_str());
  QCOMPARE(QCoreApplication::applicationPid(), process);
  QCOMPARE(&Form(), static_cast<Window*>(w.get()));
  QCOMPARE(w->winId(), window);
  QCOMPARE(w->geometry(), geometry);
  QCOMPARE(w->Pic1->size(), view);
  std::vector<int> barsAfter;
  for (const QScrollBar* bar : w->findChildren<QScrollBar*>()) barsAfter.push_back(bar->value());
  QCOMPARE(barsAfter, bars);
  QVERIFY(w->state.scene.get() != flown);
  QCOMPARE(w->state.scene->folder, folder);
  const Motor::ObjState eye = w->state.flight.Obj[0];
  const Motor::ObjState start = Motor::ViewerStart;
  QVERIFY(eye.x == start.x && eye.y == start.y && eye.z == start.z && eye.angleX == start.angleX &&
          eye.angleY == start.angleY && eye.angleZ == start.angleZ && eye.speed == start.speed);
  // And the flight goes on over it.
  const int frames = w->frames;
  QVERIFY(TickUntil([&] { return w->frames >= frames + 3; }));
}

// A folder whose ground picture is cut short: a box names the file and says
// so, and the landscape flown over stays, drawn frame after frame as before.
void DropPictureTest::cutPictureKeepsTheLandscapeFlying() {
  const QTemporaryDir cut;
  QVERIFY(CopyDefaultData(
      cut.path(), [](const QDir& folder) { return QFile::resize(folder.filePath(QStringLiteral("ba.jpg")), 3000); }));
  const Motor::Scene* flown = w->state.scene.get();
  w->probed = w->Pic1->size();
  w->probing = true;
  const auto unprobe = qScopeGuard([&] { w->probing = false; });
  Timer1_Timer();
  WaitForFrame();
  const QByteArray before = w->frame;

  const auto data = Urls({QUrl::fromLocalFile(cut.path())});
  QVERIFY(EnterAccepted(w.get(), data.get()));
  Drop(w.get(), data.get());
  QVERIFY2(TickUntil([&] { return !read.empty(); }), "the folder was not read within a minute");

  const QString picture = QDir(cut.path()).filePath(QStringLiteral("ba.jpg"));
  const QString problem = QStringLiteral("is cut short: its JPEG data has no end marker");
  QCOMPARE(read.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(read.front().first), cut.path());
  QVERIFY2(QString::fromStdString(read.front().second).contains(picture) &&
               QString::fromStdString(read.front().second).contains(problem),
           read.front().second.c_str());
  QCOMPARE(boxes.size(), std::size_t{1});
  QVERIFY2(QString::fromStdString(boxes.front()).contains(picture), boxes.front().c_str());
  QVERIFY2(QString::fromStdString(boxes.front()).contains(problem), boxes.front().c_str());
  QVERIFY(swapped.empty());
  QVERIFY(!Reloading());
  QCOMPARE(w->state.scene.get(), flown);
  const int frames = w->frames;
  w->frame.clear();
  QVERIFY(TickUntil([&] { return w->frames >= frames + 3; }));
  QVERIFY(w->frame == before);  // the same eye over the same landscape
}

// A landscape loaded in place is drawn exactly as a window started on it
// draws it: the first frame after the swap, at the start view, is the first
// frame of a fresh window on the same folder, byte for byte, and not the
// frame of the landscape it replaced.
void DropPictureTest::droppedLandscapeIsDrawnAsAStartOnIt() {
  const bool threaded = qEnvironmentVariable("QUARVEL_RENDER_THREAD") != QLatin1String("0") &&
                        QOpenGLContext::supportsThreadedOpenGL();
  QCOMPARE(FramesOnRenderThread(), threaded);  // the render thread draws, where it can
  const QTemporaryDir b;
  QVERIFY(CopyDefaultData(b.path(), MirrorHeights));
  w->probed = w->Pic1->size();
  w->probing = true;
  const auto unprobe = qScopeGuard([&] { w->probing = false; });
  w->state.flight.Obj[0] = Motor::ViewerStart;
  Timer1_Timer();
  WaitForFrame();
  const QByteArray replaced = w->frame;

  const auto data = Urls({QUrl::fromLocalFile(b.path())});
  QVERIFY(EnterAccepted(w.get(), data.get()));
  Drop(w.get(), data.get());
  // The tick that swaps the new landscape in draws its first frame.
  QVERIFY2(TickUntil([&] { return !swapped.empty(); }), "the folder was not swapped in within a minute");
  const QByteArray dropped = w->frame;
  QVERIFY(!dropped.isEmpty());

  const QString file = QDir(b.path()).filePath(QStringLiteral("first-frame"));
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-frame"), b.path(), file});
  QVERIFY(child.waitForFinished(60000));
  const QByteArray said = child.readAllStandardOutput() + child.readAllStandardError();
  QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
  QFile written(file);
  QVERIFY(written.open(QIODevice::ReadOnly));
  const QByteArray started = written.readAll();

  QVERIFY(dropped != replaced);
  QCOMPARE(dropped.size(), started.size());
  qsizetype differ = 0;
  for (qsizetype i = 0; i < dropped.size(); ++i) differ += dropped[i] != started[i];
  QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 bytes of the two frames differ").arg(differ)));
}

// --- the vertical exaggeration keys ------------------------------------------------

bool DropPictureTest::LoadInPlace(const QString& path) {
  swapped.clear();
  const auto data = Urls({QUrl::fromLocalFile(path)});
  if (!EnterAccepted(w.get(), data.get())) return false;
  Drop(w.get(), data.get());
  return TickUntil([&] { return !swapped.empty(); });
}

// Over the default landscape E and Shift+E do nothing: no rebuild, the same
// scene at x1, and the frame drawn as before.
void DropPictureTest::exaggerationKeysLeaveTheDefaultLandscape() {
  if (w->state.scene->placement) QVERIFY(LoadInPlace(DefaultData()));
  w->probed = w->Pic1->size();
  w->probing = true;
  const auto unprobe = qScopeGuard([&] { w->probing = false; });
  Timer1_Timer();
  WaitForFrame();
  const QByteArray before = w->frame;
  const Motor::Scene* flown = w->state.scene.get();
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::NoModifier}) {
    QTest::keyClick(w->Pic1, Qt::Key_E, modifiers);
    QVERIFY(!Reloading());
  }
  const int frames = w->frames;
  QVERIFY(TickUntil([&] { return w->frames >= frames + 3; }));
  QCOMPARE(w->state.scene.get(), flown);
  QCOMPARE(w->state.scene->exaggeration, 1.0);
  QVERIFY(w->frame == before);
}

// Over imported data E rebuilds the landscape at x2 in place: the eye stays
// where it is, the status line says so, and the frame changes. Keys pressed
// during a rebuild leave only the last step standing, and x1 draws the
// first frame again, byte for byte.
void DropPictureTest::exaggerationKeysRebuildImportedDataInPlace() {
  const QTemporaryDir imported;
  QVERIFY(CopyDefaultData(imported.path(), PlaceOnTheEarth));
  QVERIFY(LoadInPlace(imported.path()));
  const Motor::ObjState eye{0.0f, -150.0f, -200.0f, 30.0f, 20.0f, 0.0f, 0.05f};
  w->state.flight.Obj[0] = eye;
  w->probed = w->Pic1->size();
  w->probing = true;
  const auto unprobe = qScopeGuard([&] { w->probing = false; });
  Timer1_Timer();
  WaitForFrame();
  const QByteArray first = w->frame;

  QTest::keyClick(w->Pic1, Qt::Key_E);
  QVERIFY(Reloading());
  QVERIFY(TickUntil([&] { return !Reloading(); }));
  QCOMPARE(w->state.scene->exaggeration, 2.0);
  QCOMPARE(w->StatusLine->text(), QStringLiteral("Vertical exaggeration x2"));
  const Motor::ObjState now = w->state.flight.Obj[0];
  QVERIFY(now.x == eye.x && now.y == eye.y && now.z == eye.z && now.angleX == eye.angleX);
  QVERIFY(w->frame != first);

  QTest::keyClick(w->Pic1, Qt::Key_E);                     // x3
  QTest::keyClick(w->Pic1, Qt::Key_E, Qt::ShiftModifier);  // x2
  Timer1_Timer();                                          // a step of that one, then given up
  WaitForFrame();
  QTest::keyClick(w->Pic1, Qt::Key_E, Qt::ShiftModifier);  // x1
  std::vector<double> swappedIn;
  QVERIFY(TickUntil([&] {
    if (w->state.scene->exaggeration != 2 && swappedIn.empty()) swappedIn.push_back(w->state.scene->exaggeration);
    return !Reloading();
  }));
  QCOMPARE(swappedIn, std::vector<double>{1});
  QCOMPARE(w->StatusLine->text(), QStringLiteral("Vertical exaggeration x1"));
  QVERIFY2(w->frame == first, "x1 after x2 draws otherwise than the first frame");
}

// --- Home, the open dialog and the title ------------------------------------------

void DropPictureTest::Fly() {
  w->state.flight.KeysActive = 1;
  KeyPressed(VK_UP);
  KeyPressed(VK_LEFT);
  for (int tick = 0; tick < 20; ++tick) {
    Timer1_Timer();
    WaitForFrame();
  }
  KeyReleased(VK_UP);
  KeyReleased(VK_LEFT);
}

// After a flight Home draws the start view's frame again, byte for byte, over
// the default landscape and over imported data alike; a focused scroll bar
// keeps the key.
void DropPictureTest::homeGivesTheStartViewBack() {
  if (w->state.scene->fit) QVERIFY(LoadInPlace(DefaultData()));
  w->probed = w->Pic1->size();
  w->probing = true;
  const auto unprobe = qScopeGuard([&] { w->probing = false; });
  w->state.flight.Obj[0] = Motor::ViewerStart;
  Timer1_Timer();
  WaitForFrame();
  const QByteArray start = w->frame;
  Fly();
  QVERIFY(w->frame != start);
  QTest::keyClick(w->Pic1, Qt::Key_Home);
  Timer1_Timer();
  WaitForFrame();
  QVERIFY(w->frame == start);

  QScrollBar* bar = w->HScroll7;
  const int value = bar->value();
  const auto unmove = qScopeGuard([&] { bar->setValue(value); });
  bar->setValue(bar->minimum() + 10);
  bar->setFocus();
  Fly();
  const Motor::ObjState flown = w->state.flight.Obj[0];
  QTest::keyClick(bar, Qt::Key_Home);
  QCOMPARE(bar->value(), bar->minimum());
  QVERIFY(std::memcmp(&w->state.flight.Obj[0], &flown, sizeof flown) == 0);
  w->Pic1->setFocus();

  const QTemporaryDir imported;
  QVERIFY(CopyDefaultData(imported.path(), PlaceOnTheEarth));
  QVERIFY(LoadInPlace(imported.path()));  // its tick draws the start view
  QVERIFY(w->state.scene->fit);
  const QByteArray importedStart = w->frame;
  Fly();
  QVERIFY(w->frame != importedStart);
  QTest::keyClick(w->Pic1, Qt::Key_Home);
  Timer1_Timer();
  WaitForFrame();
  QVERIFY(w->frame == importedStart);
}

void DropPictureTest::openDialogLoadsInPlace_data() {
  QTest::addColumn<QString>("name");   // of the path typed in the dialog
  QTest::addColumn<QString>("title");  // the window's once it is loaded; empty: refused
  QTest::newRow("a data folder") << QStringLiteral("valley") << QStringLiteral("Quarvel - valley");
  QTest::newRow("a raster") << QStringLiteral("hill.tif") << QStringLiteral("Quarvel - hill.tif");
  QTest::newRow("a file that is no raster") << QStringLiteral("notes.txt") << QString();
}

// Ctrl+O, a path typed and Enter, the keys alone: the path is opened as a
// drop is, its landscape loaded in place and named in the title; a refusal
// is a box, and the title stays.
void DropPictureTest::openDialogLoadsInPlace() {
  QFETCH(QString, name);
  QFETCH(QString, title);
  const QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(name);
  if (name == QLatin1String("valley")) {
    QVERIFY(QDir(dir.path()).mkdir(name) && CopyDefaultData(path, [](const QDir&) { return true; }));
  } else if (name.endsWith(QLatin1String(".tif"))) {
    test::WriteRaster(test::Cone(200, 100, 900), "GTiff", path.toStdString());
  } else {
    QFile notes(path);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not heights\n") > 0);
  }
  w->NameData("before");
  swapped.clear();

  QTest::keyClick(w->Pic1, Qt::Key_O, Qt::ControlModifier);
  const QPointer<QFileDialog> dialog = w->findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
  QVERIFY(dialog && dialog->isVisible());
  QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
  for (const char* format : {"*.tif ", "*.tiff ", "*.hgt ", "*.asc ", "*.dem ", "*.nc ", "*.img "}) {
    QVERIFY2(dialog->nameFilters().front().contains(QLatin1String(format)), format);
  }
  QCOMPARE(dialog->nameFilters().back(), QStringLiteral("All files (*)"));
  QTRY_VERIFY(dialog->isActiveWindow());
  QWidget* typed = QApplication::focusWidget();  // the name box
  QVERIFY(qobject_cast<QLineEdit*>(typed) != nullptr && dialog->isAncestorOf(typed));
  QTest::keyClicks(typed, path);
  QTest::keyClick(typed, Qt::Key_Return);
  QTRY_VERIFY(!dialog);  // closed, and gone

  if (title.isEmpty()) {
    QTRY_COMPARE(boxes.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(boxes.front()).contains(path), boxes.front().c_str());
    QVERIFY(swapped.empty() && !Reloading());
    QCOMPARE(w->windowTitle(), QStringLiteral("Quarvel - before"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Pic1));
    return;
  }
  QVERIFY2(TickUntil([&] { return !swapped.empty(); }), "the path was not swapped in within a minute");
  QVERIFY2(boxes.empty(), boxes.empty() ? "" : boxes.front().c_str());
  QCOMPARE(w->windowTitle(), title);
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Pic1));  // the keys fly again
}

// --- the picture key and the status line ------------------------------------------

// The status line lies in the free room under the loading bar, as wide as
// it, within the window as it opens and over no control shown; it stays
// there when the window grows.
void DropPictureTest::statusLineUnderTheLoadingBar() {
  QCOMPARE(w->size(), QSize(765, 697));
  const QRect place = w->StatusLine->geometry();
  QCOMPARE(place, QRect(200, 494, 545, 28));
  QVERIFY(place.top() > w->Shape1->geometry().bottom());
  QVERIFY(w->rect().contains(place));
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != w->StatusLine && child->isVisible())
      QVERIFY2(!child->geometry().intersects(place), qPrintable(child->objectName()));
  }
  w->resize(900, 800);
  QCOMPARE(w->StatusLine->geometry(), place);
  w->resize(765, 697);
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(w->StatusLine);
  QCOMPARE(line->role(), QAccessible::StatusBar);
  QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Status"));
  QVERIFY(!line->text(QAccessible::Description).isEmpty());
  ShowStatus(QStringLiteral("first"));
  ShowStatus(QStringLiteral("second"));
  QCOMPARE(line->textInterface()->text(0, line->textInterface()->characterCount()), QStringLiteral("second"));
}

void DropPictureTest::statusLineFitsItsText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("detail");
  QTest::addColumn<bool>("whole");
  const QString picture = QStringLiteral("quarvel-2026-12-21-23-59-59.png");
  const QString deep = QStringLiteral("/home/someone/") + QStringLiteral("a-folder-with-a-long-name/").repeated(12);
  const QString saved = QStringLiteral("Picture saved: ");
  QTest::newRow("one row") << saved + QStringLiteral("/tmp/") + picture << QString() << true;
  // The longest numbers where the eye is on the earth: two rows.
  QTest::newRow("two rows") << QStringLiteral(
                                   "36.85566\u00b0 S, 174.79748\u00b0 E | 303645 m, 5918876 m (EPSG:32760) | 1269 m "
                                   "above sea level, 470 m above ground | heading 339\u00b0 NNW")
                            << QStringLiteral("EPSG:32760 WGS 84 / UTM zone 60S") << true;
  QTest::newRow("a deep folder") << saved + deep + picture << QString() << false;
  QTest::newRow("a deep folder, and a detail") << saved + deep + picture << QStringLiteral("a detail") << false;
}

// A text the line's two rows hold shows whole, broken between words; a
// longer one loses its middle (a path's folders, not its start or its
// file's name), and the tool tip and the description then hold it whole,
// before the detail.
void DropPictureTest::statusLineFitsItsText() {
  QFETCH(QString, text);
  QFETCH(QString, detail);
  QFETCH(bool, whole);
  ShowStatus(text, detail);
  const QString shown = w->StatusLine->text();
  const QRect room = w->StatusLine->contentsRect();
  QVERIFY2(room.contains(w->StatusLine->fontMetrics().boundingRect(room, Qt::TextWordWrap, shown)), qPrintable(shown));
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(w->StatusLine);
  QCOMPARE(line->textInterface()->text(0, line->textInterface()->characterCount()), shown);
  const QString told = whole ? detail : detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
  QCOMPARE(w->StatusLine->toolTip(), told);
  QCOMPARE(line->text(QAccessible::Description), told);
  if (whole) {
    QCOMPARE(shown, text);
  } else {
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Picture saved: /home/")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("/quarvel-2026-12-21-23-59-59.png")), qPrintable(shown));
  }
}

// Ctrl+S writes the next frame shown, pixel for pixel as its context holds
// it and as the screen shows it, and says the file's name. An expose just
// before (which the window's thread, drawing the frames, answers with black)
// does not make the picture black.
void DropPictureTest::pictureKeySavesTheView() {
  const QTemporaryDir pictures;
  PicturesAt(config, pictures.path());
  QExposeEvent expose(QRegion(0, 0, 553, 417));
  QCoreApplication::sendEvent(w->Pic1->gl().Surface(), &expose);
  QTest::keyClick(w->Pic1, Qt::Key_S, Qt::ControlModifier);
  Timer1_Timer();
  WaitForFrame();
  const QSize size = w->Pic1->size();
  const QImage held = ViewPixels(size);
  const QPoint at = w->Pic1->mapToGlobal(QPoint(0, 0));
  QCoreApplication::processEvents();
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(0, at.x(), at.y(), size.width(), size.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB888);
  QTRY_COMPARE(PicturesIn(pictures.path()).size(), qsizetype{1});
  const QString name = PicturesIn(pictures.path()).front();
  QVERIFY2(QRegularExpression(QStringLiteral("^quarvel-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.png$"))
               .match(name)
               .hasMatch(),
           qPrintable(name));
  const QImage saved = QImage(QDir(pictures.path()).filePath(name)).convertToFormat(QImage::Format_RGB888);
  QCOMPARE(saved.size(), size);
  QVERIFY(saved == held);
  // Where the window's thread draws, an expose shows black until the next
  // tick; the render thread shows the last frame again.
  if (FramesOnRenderThread()) QVERIFY(saved == shown);
  QTRY_VERIFY(w->StatusLine->text().contains(name));
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(w->StatusLine);
  QVERIFY(line->textInterface()->text(0, line->textInterface()->characterCount()).contains(name));
}

// A picture whose name is taken (the same second, or another program's file)
// gets the next free one; the file that was there stays as it was.
void DropPictureTest::picturesOfOneSecondKeepTheirNames() {
  QCOMPARE(PictureName(QDateTime(QDate(2026, 12, 21), QTime(23, 59, 59)), 1),
           QStringLiteral("quarvel-2026-12-21-23-59-59.png"));
  QCOMPARE(PictureName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 3),
           QStringLiteral("quarvel-2026-01-02-03-04-05-3.png"));
  const QTemporaryDir pictures;
  PicturesAt(config, pictures.path());
  // The first names of this second and the next two are taken.
  const QDateTime now = QDateTime::currentDateTime();
  for (int s = 0; s < 3; ++s) {
    QFile taken(QDir(pictures.path()).filePath(PictureName(now.addSecs(s), 1)));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's");
  }
  QTest::keyClick(w->Pic1, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(w->Pic1, Qt::Key_S, Qt::ControlModifier);
  Timer1_Timer();
  WaitForFrame();
  QTRY_COMPARE(PicturesIn(pictures.path()).size(), qsizetype{5});
  int pictureFiles = 0;
  for (const QString& name : PicturesIn(pictures.path())) {
    QFile file(QDir(pictures.path()).filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (bytes == "someone else's") continue;
    QVERIFY2(!QImage::fromData(bytes, "PNG").isNull(), qPrintable(name));
    QVERIFY2(name.contains(QRegularExpression(QStringLiteral("-[23]\\.png$"))), qPrintable(name));
    ++pictureFiles;
  }
  QCOMPARE(pictureFiles, 2);
}

void DropPictureTest::picturesFolder_data() {
  QTest::addColumn<QString>("named");  // what user-dirs.dirs names; "-" without xdg-user-dir
  QTest::addColumn<bool>("taken");
  QTest::newRow("a folder that exists") << QStringLiteral("pictures") << true;
  QTest::newRow("a folder that is not there") << QStringLiteral("missing") << false;
  QTest::newRow("a file") << QStringLiteral("file") << false;
  QTest::newRow("no xdg-user-dir") << QStringLiteral("-") << false;
}

void DropPictureTest::picturesFolder() {
  QFETCH(QString, named);
  QFETCH(bool, taken);
  const QTemporaryDir scratch;
  QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("pictures")));
  QFile file(scratch.filePath(QStringLiteral("file")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  const QByteArray path = qgetenv("PATH");
  const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
  if (named == QLatin1String("-")) {
    qputenv("PATH", scratch.path().toLocal8Bit());
  } else if (QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir")).isEmpty()) {
    QSKIP("no xdg-user-dir here");
  }
  PicturesAt(config, scratch.filePath(named == QLatin1String("-") ? QStringLiteral("pictures") : named));
  QCOMPARE(PicturesFolder(), taken ? scratch.filePath(named) : home.path());
}

// Writing into a folder the system refuses: the status line and standard
// error say which file and why, and no box interrupts the flight.
void DropPictureTest::unwritableFolderIsToldInTheStatusLine() {
  const QString refusing = QStringLiteral("/proc/self");
  if (!QFileInfo(refusing).isDir()) QSKIP("no /proc here");
  PicturesAt(config, refusing);
  ShowStatus(QString());
  QTest::keyClick(w->Pic1, Qt::Key_S, Qt::ControlModifier);
  Timer1_Timer();
  WaitForFrame();
  QTRY_VERIFY(w->StatusLine->text().contains(refusing));  // not an earlier picture's news
  const QString told = w->StatusLine->text();
  QVERIFY2(told.startsWith(QStringLiteral("Picture not saved: /proc/self/quarvel-")), qPrintable(told));
  QVERIFY2(told.contains(QStringLiteral(".png: ")) && !told.endsWith(QStringLiteral(".png: ")), qPrintable(told));
  QVERIFY(boxes.empty());
}

// A disk that fills up as the picture is written: the status line and
// standard error give the system's reason, and the part written is removed.
void DropPictureTest::fullDiskIsToldWithItsReason() {
  const QTemporaryDir pictures;
  PicturesAt(config, pictures.path());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString preloaded = environment.value(QStringLiteral("LD_PRELOAD"));  // a sanitizer's, kept
  environment.insert(QStringLiteral("LD_PRELOAD"), preloaded.isEmpty() ? QStringLiteral(FULL_DISK_LIB)
                                                                       : preloaded + QStringLiteral(":" FULL_DISK_LIB));
  environment.insert(QStringLiteral("FULL_DISK_BYTES"), QStringLiteral("1000"));  // a part of the picture, then full
  environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QStringLiteral("true"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--picture-on-full-disk")});
  QVERIFY(child.waitForFinished(60000));
  const QString told = QString::fromLocal8Bit(child.readAllStandardOutput());
  const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
  QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
  const QString reason = QStringLiteral(": No space left on device");
  QVERIFY2(told.startsWith(QStringLiteral("Picture not saved: ") + pictures.path() + QStringLiteral("/quarvel-")) &&
               told.endsWith(QStringLiteral(".png") + reason),
           qPrintable(told));
  QVERIFY2(errors.contains(reason), qPrintable(errors));
  QCOMPARE(PicturesIn(pictures.path()), QStringList());
}

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--first-frame") return FirstFrameChild(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--picture-on-full-disk") return FullDiskPictureChild(argc, argv);
  QApplication app(argc, argv);
  DropPictureTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drop_picture_test.moc"
