// The window under a real X server: a path dropped on it (taken only as one
// local file, refused with a box while the flight goes on, restarted on when
// good), and the picture key writing the view into the pictures folder with
// its name in the status line and on the accessibility bus.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QExposeEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Drop.h"
#include "app/Form1.h"
#include "app/KeyState.h"
#include "app/Platform.h"
#include "app/StatusLine.h"
#include "app/ViewPicture.h"
#include "app/Window.h"
#include "base/Panel.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"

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

// A child run: the viewer started on the default data, then `folder` dropped
// on its window. With `hooked` the restart's hook says what it was handed and
// whether the window had ended; without, the real exec starts this
// executable again on the folder (main below says what it got).
int DropChild(int argc, char** argv, bool hooked) {
  const std::string folder = argv[2];
  QApplication app(argc, argv);
  if (!EnterDataFolder()) return 4;
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    std::_Exit(5);
  };
  if (hooked) {
    TestDropHooks.restart = [](const std::string& to) {
      std::printf("restart %s, render thread %s, context %s\n", to.c_str(),
                  FramesOnRenderThread() ? "running" : "stopped", OGL1::GLhRC != 0 ? "held" : "released");
      std::fflush(stdout);
      std::_Exit(0);
    };
  }
  Window window(Window::Timers::Held);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 6;
  Timer1_Timer();
  WaitForFrame();
  const auto data = Urls({QUrl::fromLocalFile(QString::fromStdString(folder))});
  if (!EnterAccepted(&window, data.get())) return 7;
  Drop(&window, data.get());
  QTimer::singleShot(30000, [] { std::_Exit(8); });
  return QApplication::exec();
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
  void goodDropRestartsOnTheFolder();
  void restartExecsTheViewerOnTheFolder();

  // The picture key and the status line.
  void statusLineUnderTheLoadingBar();
  void statusLineFitsItsText_data();
  void statusLineFitsItsText();
  void pictureKeySavesTheView();
  void picturesOfOneSecondKeepTheirNames();
  void picturesFolder_data();
  void picturesFolder();
  void unwritableFolderIsToldInTheStatusLine();

 private:
  std::unique_ptr<Window> w;
  std::vector<std::string> boxes;
  QTemporaryDir config, home;
};

void DropPictureTest::initTestCase() {
  Platform::TestHooks.messageBox = [this](const std::string& text, const std::string&) { boxes.push_back(text); };
  Platform::TestHooks.end = [](int status) { throw Ended{status}; };
  TestDropHooks.restart = [](const std::string& folder) { QFAIL(("restarted on " + folder).c_str()); };
  QVERIFY(config.isValid() && home.isValid());
  qputenv("HOME", home.path().toLocal8Bit());
  QVERIFY2(EnterDataFolder(), "no default data beside the test executable; build the project first");
  w = std::make_unique<Window>(Window::Timers::Held);
  w->show();
  w->activateWindow();  // the picture key is the active window's
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  Timer1_Timer();
  WaitForFrame();
  QCOMPARE(Started, std::int16_t{1});
  QVERIFY(OGL1::GLhRC != 0);
}

void DropPictureTest::init() {
  boxes.clear();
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
  QVERIFY(OGL1::GLhRC != 0);
  // A held key still moves the viewer on the next tick, whose frame is shown.
  const Motor::ObjState before = Motor::Obj[0];
  Motor::KeysActive = 1;
  KeyPressed(VK_UP);
  Timer1_Timer();
  WaitForFrame();
  KeyReleased(VK_UP);
  QVERIFY(Motor::Obj[0].x != before.x || Motor::Obj[0].z != before.z);
}

void DropPictureTest::goodDropRestartsOnTheFolder() {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--drop-hooked"), DefaultData()});
  QVERIFY(child.waitForFinished(60000));
  const QByteArray said = child.readAllStandardOutput() + child.readAllStandardError();
  QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
  QCOMPARE(QString::fromLocal8Bit(said), QStringLiteral("restart %1, render thread stopped, context released\n")
                                             .arg(QDir::cleanPath(QFileInfo(DefaultData()).absoluteFilePath())));
}

// The real exec: this executable, started again with the folder as its one
// argument, and no descriptor of the first run (its X connection) left open.
void DropPictureTest::restartExecsTheViewerOnTheFolder() {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--drop"), DefaultData()});
  QVERIFY(child.waitForFinished(60000));
  const QByteArray said = child.readAllStandardOutput() + child.readAllStandardError();
  QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
  QCOMPARE(QString::fromLocal8Bit(said),
           QStringLiteral("started again on %1 with 0 descriptors open past the standard three\n")
               .arg(QDir::cleanPath(QFileInfo(DefaultData()).absoluteFilePath())));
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

// The restarted run (see restartExecsTheViewerOnTheFolder): the one argument
// it was given, and the descriptors it inherited.
int StartedAgain(const char* folder) {
  int open = 0;
  for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (fd.toInt() > 2) ++open;
  }
  std::printf("started again on %s with %d descriptors open past the standard three\n", folder, open - 1);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] == '/') return StartedAgain(argv[1]);
  if (argc > 2 && std::string(argv[1]) == "--drop-hooked") return DropChild(argc, argv, true);
  if (argc > 2 && std::string(argv[1]) == "--drop") return DropChild(argc, argv, false);
  QApplication app(argc, argv);
  DropPictureTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drop_picture_test.moc"
