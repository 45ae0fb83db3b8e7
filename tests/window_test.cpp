// The main window under a real X server: its controls, focus and tab order,
// the frame tick's steps, the key polling, and the platform services.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "app/ControlRoles.h"
#include "app/Form1.h"
#include "app/GoToPlace.h"
#include "app/KeyState.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "engine/Movement.h"
#include "gl/OGL1.h"
#include "math3d/Math3D.h"

using namespace Form1;

namespace {

// Thrown by the end hook that initTestCase installs, so a call that would finish the program
// unwinds to the case instead, carrying the exit status with it.
struct Ended {
  int status;
};

// Converts twips to pixels at 15 to the pixel, so the geometry table can be written in form units:
// 8295 by 6255 gives a view of 553 by 417. The division is in integers and drops a remainder.
QRect Twips(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

// The default data lies in terrain/ beside the executables; the viewer runs from there.
bool EnterDataFolder() {
  // The working folder changes only when the height map is there; a false result means either that
  // it is missing or that the folder could not be entered. The terrain files are named relative to
  // this folder.
  const QString bin = QCoreApplication::applicationDirPath();
  return QFileInfo::exists(bin + QStringLiteral("/terrain/heightmap.raw")) && QDir::setCurrent(bin);
}

// Picks the text by trying each widget class in turn, as qobject_cast gives null for any other
// class. Group boxes answer with their title; scroll bars, plain frames and the view fall through
// to an empty string, which is what their rows in controls_data hold.
QString ControlText(const QWidget* w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  return {};
}

// Compares the floats exactly and leaves angles and speed out. Exactness is fair because the
// expected position comes from the same MoveObject arithmetic, through AfterCommands.
bool SamePosition(const Motor::ObjState& a, const Motor::ObjState& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Nine significant digits tell any two different floats apart, so a failure that differs only in
// the last bit still prints two different positions.
QByteArray Describe(const Motor::ObjState& s) {
  return QStringLiteral("(%1, %2, %3)").arg(s.x, 0, 'g', 9).arg(s.y, 0, 'g', 9).arg(s.z, 0, 'g', 9).toLatin1();
}

// What MoveObject makes of `start` with these commands, issued in this order.
Motor::ObjState AfterCommands(const Motor::ObjState& start, std::initializer_list<int> commands) {
  // MoveObject takes the whole table, so the start is placed in slot 0 of an otherwise zeroed one
  // and read back from there. The commands run one after another, each starting from the result of
  // the one before.
  std::array<Motor::ObjState, Motor::ObjCount> table{};
  table[0] = start;
  for (int command : commands) Motor::MoveObject(table, 0, static_cast<std::int16_t>(command), [] { return false; });
  return table[0];
}

// The window with its timers held, which hears the view's context released
// and keeps it while `keepContext` is set, for the cases after the one that
// unloads it.
class TestWindow : public Window {
 public:
  // With the timers held, a tick happens only when a case calls Timer1_Timer or Timer2_Timer
  // itself, which is what lets the cases count steps exactly.
  TestWindow() : Window(Timers::Held) {}
  bool keepContext = false;
  int releases = 0;

  // Counts the call before deciding whether to pass it on, so unloadEndsWithStatusZero can check
  // that the release was asked for even while the context is being kept.
  void ReleaseContext() override {
    ++releases;
    if (!keepContext) Window::ReleaseContext();
  }
};

// The child mode of this executable: ends from inside a nested event loop.
int EndFromNestedLoop(int argc, char** argv) {
  // Run in a child process by endFlushesAndStopsEverything, which checks its exit code and its
  // output. Status 3 can come only from End: were the loops merely left, the function would return
  // 0.
  QCoreApplication app(argc, argv);
  std::fputs("before end", stdout);  // still buffered: End must flush it
  QTimer::singleShot(0, [] {
    QEventLoop nested;
    // Two timers of zero delay fire in the order they were started. End therefore runs first with
    // the second one still pending, and " after end" would reach the output if the nested loop
    // were allowed to carry on.
    QTimer::singleShot(0, [] { Platform::End(3); });
    QTimer::singleShot(0, [] { std::fputs(" after end", stdout); });
    nested.exec();
  });
  app.exec();
  return 0;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls initTestCase once before all cases, and init and cleanup around each case and each
  // data row. The other slots run in the order they are declared, so viewHasTheFocusWhenOpened
  // sees the window before another case has touched it. A slot ending in _data fills the rows of
  // the case it is named after.
  void initTestCase();
  void init();
  void cleanup();

  // The window as it opens.
  void viewHasTheFocusWhenOpened();
  void windowFrame();
  void controls_data();
  void controls();
  void scrollBars_data();
  void scrollBars();
  void checkBoxesTicked();
  void looks();
  void accessibleNames();
  void tabOrder();
  void resizingTheWindowMovesNothing();

  // Panel reads and writes.
  void panelReadsControls();
  void shape2Width_data();
  void shape2Width();
  void shape2ShownAsItGrows();

  // Focus and keys.
  void viewFocusSwitchesKeysOn();
  void keyTable_data();
  void keyTable();
  void heldKeys_data();
  void heldKeys();
  void tapActsOnceOnTheNextTick();
  void keysAreNotPolledWhileInactive();
  void speedKeysLeaveTheDefaultLandscapeAlone();
  void goToTakesAMapPositionOnTheDefaultLandscape();
  void rightShiftIsTheFastKey_data();
  void rightShiftIsTheFastKey();
  void focusedScrollBarStillGetsTheKey();
  void deactivationReleasesHeldKeys();
  void autoRepeatLeavesAHeldKeyDown();
  void keysFromTheXServer();

  // The tick.
  void readouts_data();
  void readouts();
  void readoutsShowTheirBeginning();
  void readoutsShowTheMoveOfTheirTick();
  void unchangedReadoutsAreNotWritten();
  void fixHeight();
  void groundQueryReadsTheShownMapPosition();
  void clock_data();
  void clock();
  void frameCounter();
  void tickFallingDueDuringATickIsDropped();

  // Platform services.
  void unloadEndsWithStatusZero();
  void endFlushesAndStopsEverything();
  void reportError();
  void messageBoxIsModalOkOnly();
  void fileExistsMeansAnythingOfThatName();
  void programFolder();

 private:
  void press(int key, Qt::KeyboardModifiers mods = {}, quint32 keysym = 0);
  void release(int key, Qt::KeyboardModifiers mods = {}, quint32 keysym = 0);
  // Both events arrive before the next tick, so the key is already up when it is polled. A tap
  // still moves the viewer because a press is remembered until it has been queried once.
  void tap(int key, Qt::KeyboardModifiers mods = {}) {
    press(key, mods);
    release(key, mods);
  }

  // Called once the engine has started and again after each case. It covers the texts, labels,
  // loading bar, Check12 and the focus; a case that moves a scroll bar or resizes the window puts
  // that back itself.
  void restoreOpeningState();

  // Made in initTestCase and shared by all cases, so whatever one case changes is seen by the next
  // unless it is put back.
  std::unique_ptr<TestWindow> w;
  // Filled by the message box hook in place of showing a box, and emptied by init before each
  // case.
  std::vector<std::pair<std::string, std::string>> boxes;  // (text, title) shown
  // What the read-outs, the labels (start-up loads pictures into one) and the
  // loading bar showed when the window opened.
  std::vector<std::pair<QLineEdit*, QString>> openedEdits;
  std::vector<std::tuple<QLabel*, QString, QRect>> openedLabels;
  QRect openedBar;
};

// Sends the event straight to the focused widget, or to the view when nothing has the focus, and
// returns once it has been handled. The keysym travels as the event's native virtual key, the one
// field here that tells right Shift from left, since both arrive as Qt::Key_Shift.
void WindowTest::press(int key, Qt::KeyboardModifiers mods, quint32 keysym) {
  QKeyEvent event(QEvent::KeyPress, key, mods, 0, keysym, 0);
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w->Pic1, &event);
}

void WindowTest::release(int key, Qt::KeyboardModifiers mods, quint32 keysym) {
  QKeyEvent event(QEvent::KeyRelease, key, mods, 0, keysym, 0);
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w->Pic1, &event);
}

void WindowTest::initTestCase() {
  // The hooks go in before the first window is made, so an error during start-up is recorded in
  // boxes or thrown as Ended instead of blocking on a box or ending the test run.
  Platform::TestHooks.messageBox = [this](const std::string& text, const std::string& title) {
    boxes.emplace_back(text, title);
  };
  Platform::TestHooks.end = [](int status) { throw Ended{status}; };

  {
    // The timers start with the window, not before.
    Window opened;
    // This window belongs to the enclosing block and is destroyed at its end, before the shared
    // one is made. It is a plain Window, since the shared one holds its timers and could not show
    // them starting.
    QVERIFY(!opened.Timer1->isActive() && !opened.Timer2->isActive());
    opened.show();
    QVERIFY(opened.Timer1->isActive() && opened.Timer2->isActive());
    QCOMPARE(opened.Timer1->interval(), 10);
    QCOMPARE(opened.Timer1->timerType(), Qt::PreciseTimer);
    QCOMPARE(opened.Timer2->interval(), 1000);
  }
  w = std::make_unique<TestWindow>();
  // The cases call Timer1_Timer and its like without naming a window and then look at w, so the
  // current form has to be this one.
  QCOMPARE(&Form(), w.get());
  QCOMPARE(w->state.flight.KeysActive, std::int16_t{0});  // until the view has the focus
  w->show();
  w->activateWindow();
  // Key handling depends on focus, and focus on the window being active, so nothing goes on until
  // the X server has made it so.
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  QVERIFY(!w->Timer1->isActive());

  // Recorded before the first tick, because that tick starts the engine and writes to the
  // read-outs, the labels and the loading bar.
  for (QLineEdit* edit : w->findChildren<QLineEdit*>()) openedEdits.emplace_back(edit, edit->text());
  for (QLabel* label : w->findChildren<QLabel*>()) openedLabels.emplace_back(label, label->text(), label->geometry());
  openedBar = w->Shape2->geometry();
  // The engine starts once, with the default data, so that every tick draws
  // into the view's own context; the cases then see the window as it opened.
  QVERIFY2(EnterDataFolder(), "no default data beside the test executable; build the project first");
  // The first tick does the start-up, which is why the data folder has to be entered before it.
  // Started then reads 1 and later ticks only draw and step.
  Timer1_Timer();
  QCOMPARE(Started, std::int16_t{1});
  QVERIFY(w->state.contextMade);
  // Any box means that start-up reported an error, and its text becomes the failure message. The
  // condition keeps front() from being called on an empty vector.
  QVERIFY2(boxes.empty(), boxes.empty() ? "" : boxes.front().first.c_str());
  restoreOpeningState();
}

void WindowTest::restoreOpeningState() {
  for (const auto& [edit, text] : openedEdits) edit->setText(text);
  for (const auto& [label, text, geometry] : openedLabels) {
    label->setText(text);  // and the picture goes
    label->setGeometry(geometry);
  }
  // Start-up stretches the bar as it builds the landscape, while the geometry table and the colour
  // check expect the 25 pixels it opened with.
  w->Shape2->setGeometry(openedBar);
  w->Check12->setChecked(false);
  // Gaining the focus is also what sets KeysActive to 1. If the view already has the focus no
  // event is sent and the flag stays as it is.
  w->Pic1->setFocus();
}

void WindowTest::init() {
  // Undoes the German locale of groundQueryReadsTheShownMapPosition. Number texts such as "605.5"
  // are compared with a decimal point, so a locale left over would fail the cases that follow.
  QLocale::setDefault(QLocale::c());
  // A press that was never queried would otherwise be reported on the next case's first tick and
  // move its viewer.
  ForgetAllKeys();
  boxes.clear();
  // Many expected values count from here: y is -172, x and z are 0 and the heading is 0, so one Up
  // gives z 0.5 and one Page Up gives y -172.5.
  w->state.flight.Obj[0] = Motor::ViewerStart;
  // Noon in seconds, 12 * 3600, which Text15 shows as "12".
  w->state.flight.DayClock = 43200.0f;
  w->Pic1->gl().MakeCurrent();  // a box or another window may have taken the current context
  // Flat ground, unless a case lays out its own.
  std::ranges::fill(w->state.scene->heights.samples, std::int16_t{0});
}

// Runs even when a check has failed. A failing QCOMPARE or QVERIFY returns from the case at once
// and skips its remaining lines, so shared state that matters to later cases is put back here.
void WindowTest::cleanup() {
  restoreOpeningState();
  ForgetAllKeys();
}

// --- the window as it opens ----------------------------------------------------

void WindowTest::viewHasTheFocusWhenOpened() {
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Pic1));
  // The flag was 0 when the window was made and became 1 when showing it gave the view the focus.
  QCOMPARE(w->state.flight.KeysActive, std::int16_t{1});
}

void WindowTest::windowFrame() {
  QCOMPARE(w->windowTitle(), QStringLiteral("Quarvel"));
  QCOMPARE(w->size(), QSize(765, 697));
  QVERIFY(w->windowIcon().availableSizes().contains(QSize(32, 32)));
  QVERIFY(w->minimumSize() != w->maximumSize());  // resizable
}

void WindowTest::controls_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("container");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("hidden");

  // The row name doubles as the control's object name: controls() looks the widget up by the
  // current data tag, so a renamed control has to be renamed here too.
  auto row = [](const char* name, const char* kind, const char* in, QRect at, const QString& text, bool enabled,
                bool hidden = false) {
    QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(in) << at << text << enabled << hidden;
  };
  auto s = [](const char* text) { return QString::fromUtf8(text); };
  const bool on = true, off = false;

  row("Frame2", "QGroupBox", "Form1", Twips(0, 0, 2895, 6135), s(""), on);
  row("Frame1", "QGroupBox", "Form1", Twips(0, 6120, 2895, 735), s(""), on);
  row("Frame3", "QGroupBox", "Form1", Twips(0, 7200, 2895, 3135), s("Lighting"), on);
  // In pixels this is 192, 8, 553 by 417. The last two are the numbers panelReadsControls expects
  // from Pic1ScaleWidth and Pic1ScaleHeight.
  row("Pic1", "QWidget", "Form1", Twips(2880, 120, 8295, 6255), s(""), on);
  row("Texpic", "QLabel", "Form1", Twips(6600, 9120, 480, 480), s(""), on, true);
  row("HScroll7", "QScrollBar", "Frame3", Twips(120, 360, 1815, 255), s(""), on);
  row("HScroll8", "QScrollBar", "Frame3", Twips(120, 600, 1815, 255), s(""), on);
  row("HScroll9", "QScrollBar", "Frame3", Twips(120, 840, 1815, 255), s(""), on);
  row("HScroll10", "QScrollBar", "Frame3", Twips(120, 1080, 1815, 255), s(""), on);
  row("HScroll1", "QScrollBar", "Frame3", Twips(120, 1680, 1815, 255), s(""), on);
  row("HScroll2", "QScrollBar", "Frame3", Twips(120, 1920, 1815, 255), s(""), on);
  row("HScroll3", "QScrollBar", "Frame3", Twips(120, 2160, 1815, 255), s(""), on);
  row("HScroll5", "QScrollBar", "Frame3", Twips(120, 2520, 1815, 255), s(""), on);
  row("HScroll6", "QScrollBar", "Frame3", Twips(120, 2760, 1815, 255), s(""), on);
  row("HScroll4", "QScrollBar", "Form1", Twips(120, 6840, 1815, 255), s(""), off);
  row("Text15", "QLineEdit", "Form1", Twips(2040, 6840, 855, 285), s("Text15"), off);
  row("Text1", "QLineEdit", "Frame2", Twips(120, 240, 855, 285), s("0"), off);
  row("Text2", "QLineEdit", "Frame2", Twips(120, 600, 855, 285), s("0"), off);
  row("Text3", "QLineEdit", "Frame2", Twips(120, 960, 855, 285), s("0"), off);
  row("Text4", "QLineEdit", "Frame2", Twips(120, 1440, 855, 285), s("0"), off);
  row("Text5", "QLineEdit", "Frame2", Twips(120, 1800, 855, 285), s("0"), off);
  row("Text6", "QLineEdit", "Frame2", Twips(120, 2160, 855, 285), s("0"), off);
  row("Text16", "QLineEdit", "Frame2", Twips(1920, 360, 735, 285), s("Text16"), off);
  row("Check12", "QCheckBox", "Frame2", Twips(120, 2400, 1500, 255), s("Fix height"), on);
  row("Check1", "QCheckBox", "Frame2", Twips(120, 2640, 1500, 255), s("Texture"), off);
  row("Check8", "QCheckBox", "Frame2", Twips(120, 4320, 1500, 255), s("MultiTexture"), off);
  row("Label1", "QLabel", "Frame1", Twips(120, 120, 495, 255), s("0"), on);
  row("Label2", "QLabel", "Frame1", Twips(120, 360, 495, 255), s("0"), on);
  row("Command1", "QPushButton", "Frame1", Twips(480, 240, 495, 375), s("+"), on);
  row("Command2", "QPushButton", "Frame1", Twips(1080, 240, 495, 375), s("-"), on);
  row("Command3", "QPushButton", "Form1", Twips(3120, 9600, 615, 495), s("move0"), on, true);
  row("Text8", "QLineEdit", "Form1", Twips(3960, 8640, 855, 285), s("0"), off);
  row("Text9", "QLineEdit", "Form1", Twips(3960, 9000, 855, 285), s("0"), off);
  // Shape1 is the outline and Shape2 the fill inside it. They share their top left corner and
  // height; the outline is 545 pixels wide and the fill opens at 25.
  row("Shape1", "QFrame", "Form1", Twips(3000, 7080, 8175, 255), s(""), on);
  row("Shape2", "QFrame", "Form1", Twips(3000, 7080, 375, 255), s(""), on);
  // Static controls.
  row("Label3", "QLabel", "Frame2", Twips(1080, 240, 615, 255), s("Xangle"), off);
  row("Label4", "QLabel", "Frame2", Twips(1080, 600, 615, 255), s("Yangle"), off);
  row("Label5", "QLabel", "Frame2", Twips(1080, 960, 495, 255), s("height"), off);
  row("Label6", "QLabel", "Frame2", Twips(1080, 1440, 375, 255), s("Z"), off);
  row("Label7", "QLabel", "Frame2", Twips(120, 1800, 855, 255), s("X"), off);
  row("Label9", "QLabel", "Frame2", Twips(1080, 1800, 255, 255), s("X"), off);
  row("Label8", "QLabel", "Frame2", Twips(1080, 2160, 255, 255), s("Y"), off);
  row("Check2", "QCheckBox", "Frame2", Twips(120, 2880, 1500, 255), s("Lighting"), off);
  row("Check3", "QCheckBox", "Frame2", Twips(120, 3120, 1500, 255), s("Gouraud"), off);
  row("Check4", "QCheckBox", "Frame2", Twips(120, 3360, 1500, 255), s("CullFace"), off);
  row("Check5", "QCheckBox", "Frame2", Twips(120, 3600, 1500, 255), s("Z buffer"), off);
  row("Check6", "QCheckBox", "Frame2", Twips(120, 3840, 1500, 255), s("Polygon Smooth"), off);
  row("Check7", "QCheckBox", "Frame2", Twips(120, 4080, 1500, 255), s("Fog"), off);
  row("Check9", "QCheckBox", "Frame2", Twips(120, 4560, 1500, 255), s("Polygon Fill"), off);
  row("Check10", "QCheckBox", "Frame2", Twips(120, 4800, 1500, 255), s("Sky"), off);
  row("Check11", "QCheckBox", "Frame2", Twips(120, 5040, 1500, 255), s("Ambient Light"), off);
  row("Check13", "QCheckBox", "Frame2", Twips(120, 5280, 1500, 255), s("Tree"), off);
  row("Text7", "QLineEdit", "Frame2", Twips(120, 5640, 855, 285), s("0"), off);
  row("Label10", "QLabel", "Frame2", Twips(1080, 5760, 615, 255), s("heightT"), off);
  row("Label13", "QLabel", "Frame3", Twips(2040, 360, 735, 255), s("Diffuse"), on);
  row("Label14", "QLabel", "Frame3", Twips(2040, 600, 735, 255), s("Ambient"), on);
  row("Label15", "QLabel", "Frame3", Twips(2040, 840, 735, 255), s("Specular"), on);
  row("Label16", "QLabel", "Frame3", Twips(2040, 1080, 735, 255), s("Emissive"), on);
  row("Label18", "QLabel", "Frame3", Twips(2040, 2520, 735, 255), s("Fog"), on);
  row("Label20", "QLabel", "Frame3", Twips(2040, 2760, 735, 255), s("Fog"), on);
  row("Label17", "QLabel", "Frame3", Twips(120, 1440, 2295, 255), s("Light position    X Y Z"), on);
  row("Label19", "QLabel", "Form1", Twips(3000, 6480, 7575, 375),
      s("Kattints a k\u00e9pre, fordul\u00e1s az eg\u00e9rrel, mozg\u00e9s a kurzor "
        "billenty\u0171kkel, le,fel=page up down"),
      on);
  row("Label11", "QLabel", "Form1", Twips(4080, 7920, 615, 255), s("X"), off);
  row("Label12", "QLabel", "Form1", Twips(4080, 8160, 615, 255), s("Y"), off);
  row("Text10", "QLineEdit", "Form1", Twips(3120, 8280, 735, 285), s("0"), off);
  row("Text14", "QLineEdit", "Form1", Twips(3120, 8640, 735, 285), s("Text14"), off);
  row("Text13", "QLineEdit", "Form1", Twips(3120, 9000, 735, 285), s("Text13"), off);
  row("Text11", "QLineEdit", "Form1", Twips(3840, 9600, 855, 285), s("Text11"), off, true);
  row("Text12", "QLineEdit", "Form1", Twips(3840, 9840, 855, 285), s("Text12"), off, true);
}

void WindowTest::controls() {
  QFETCH(QString, kind);
  QFETCH(QString, container);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, enabled);
  QFETCH(bool, hidden);

  auto* control = w->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control != nullptr);
  QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
  QCOMPARE(control->parentWidget()->objectName(), container);
  QCOMPARE(control->geometry(), geometry);
  QCOMPARE(ControlText(control), text);
  // isEnabled is also false for a child of a disabled parent, so the rows marked on depend on
  // their frames being enabled as well.
  QCOMPARE(control->isEnabled(), enabled);
  // isHidden is true only for a control that is itself hidden. isVisible would depend on the
  // parents and the window too.
  QCOMPARE(control->isHidden(), hidden);
}

void WindowTest::scrollBars_data() {
  QTest::addColumn<QScrollBar*>("bar");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("largeChange");
  QTest::addColumn<int>("value");
  QTest::newRow("HScroll7") << w->HScroll7 << 1000 << 200 << 800;
  QTest::newRow("HScroll8") << w->HScroll8 << 1000 << 200 << 800;
  QTest::newRow("HScroll9") << w->HScroll9 << 1000 << 200 << 0;
  QTest::newRow("HScroll10") << w->HScroll10 << 1000 << 200 << 0;
  // The largest range is 30000, which still fits the 16-bit integer that ScrollValue returns (at
  // most 32767).
  QTest::newRow("HScroll1") << w->HScroll1 << 30000 << 500 << 15000;
  QTest::newRow("HScroll2") << w->HScroll2 << 30000 << 500 << 1000;
  QTest::newRow("HScroll3") << w->HScroll3 << 30000 << 500 << 1000;
  QTest::newRow("HScroll5") << w->HScroll5 << 30000 << 200 << 10;
  QTest::newRow("HScroll6") << w->HScroll6 << 30000 << 200 << 30000;
  QTest::newRow("HScroll4") << w->HScroll4 << 1000 << 200 << 500;
}

void WindowTest::scrollBars() {
  QFETCH(QScrollBar*, bar);
  QFETCH(int, max);
  QFETCH(int, largeChange);
  QFETCH(int, value);
  QCOMPARE(bar->orientation(), Qt::Horizontal);
  QCOMPARE(bar->minimum(), 0);
  QCOMPARE(bar->maximum(), max);
  QCOMPARE(bar->singleStep(), 1);
  QCOMPARE(bar->pageStep(), largeChange);
  QCOMPARE(bar->value(), value);
}

void WindowTest::checkBoxesTicked() {
  QStringList ticked;
  for (const QCheckBox* box : w->findChildren<QCheckBox*>()) {
    if (box->isChecked()) ticked << box->objectName();
  }
  // The order in which findChildren returns the boxes is not what is being checked, so both lists
  // are sorted. Sorting goes by character and puts "Check10" before "Check2", so the list written
  // in number order needs it as well.
  ticked.sort();
  QStringList expected = {"Check1", "Check2", "Check3",  "Check4",  "Check5", "Check7",
                          "Check8", "Check9", "Check10", "Check11", "Check13"};
  expected.sort();
  QCOMPARE(ticked, expected);  // all but Check6 and Check12
}

void WindowTest::looks() {
  const QColor lightBlue(192, 192, 255);
  QCOMPARE(w->Pic1->grab().toImage().pixelColor(10, 10), lightBlue);  // nothing drawn yet
  QCOMPARE(w->Pic1->cursor().shape(), Qt::CrossCursor);
  QCOMPARE(w->Pic1->focusPolicy(), Qt::StrongFocus);
  QVERIFY(w->Pic1->hasMouseTracking());

  const QImage bar = w->Shape2->grab().toImage();
  // The middle pixel keeps clear of any edge: the fill must be blue there, and the outline must
  // not be, or it would cover the bar's background with the same colour.
  QCOMPARE(bar.pixelColor(bar.width() / 2, bar.height() / 2), lightBlue);
  const QImage outline = w->Shape1->grab().toImage();
  QVERIFY(outline.pixelColor(outline.width() / 2, outline.height() / 2) != lightBlue);

  const QImage yellow = w->Text10->grab().toImage();
  // Three pixels in from the left is past the border and clear of the text, which is a single
  // centred character in a box 49 pixels wide.
  QCOMPARE(yellow.pixelColor(3, yellow.height() / 2), QColor(255, 255, 192));
  QCOMPARE(w->Text10->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  for (const QLabel* counter : {w->Label1, w->Label2}) {
    QVERIFY(counter->font().bold());
    QCOMPARE(counter->alignment(), Qt::AlignCenter);
  }
  // QString counts UTF-16 units, and each accented letter here is one, so a text decoded wrongly
  // into two characters per letter would come out longer than 89.
  QCOMPARE(w->Label19->text().size(), 89);
}

void WindowTest::accessibleNames() {
  // These pairs also tell which box shows what: Text4 is Z and Text5 is X, the order that the
  // lists in readouts follow.
  const std::pair<QLineEdit*, const char*> beside[] = {
      {w->Text1, "Pitch"},        {w->Text2, "Heading"},      {w->Text3, "Height"}, {w->Text4, "Position Z"},
      {w->Text5, "Position X"},   {w->Text6, "Position Y"},   {w->Text8, "Map X"},  {w->Text9, "Map Z"},
      {w->Text15, "Time of day"}, {w->Text16, "Light angle"},
  };
  for (const auto& [box, name] : beside) QCOMPARE(box->accessibleName(), QString::fromLatin1(name));
}

void WindowTest::tabOrder() {
  w->Pic1->setFocus();
  const QStringList expected = {"Command1", "Command2", "Check12",  "HScroll7", "HScroll8", "HScroll9", "HScroll10",
                                "HScroll3", "HScroll2", "HScroll1", "HScroll5", "HScroll6", "Map",      "Pic1"};
  QStringList reached;
  // Each Tab goes to whichever widget has the focus at that moment. The number of presses is the
  // length of the list, whose last entry is the view itself, so the case also shows that the chain
  // closes where it began.
  for (qsizetype i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(reached, expected);
}

void WindowTest::resizingTheWindowMovesNothing() {
  const QRect view = w->Pic1->geometry();
  const QRect frame = w->Frame3->geometry();
  // Narrower than the view's right edge, at 192 + 553 = 745 pixels, so a layout that followed the
  // window would have to move or shrink something.
  w->resize(400, 300);
  QCOMPARE(w->Pic1->geometry(), view);
  QCOMPARE(w->Frame3->geometry(), frame);
  // The size is not part of restoreOpeningState, so it is put back here.
  w->resize(765, 697);
}

// --- panel ------------------------------------------------------------------------

void WindowTest::panelReadsControls() {
  Window& p = *w;
  QCOMPARE(p.ScrollValue(Form1::DiffuseBar), std::int16_t{800});
  QCOMPARE(p.ScrollValue(Form1::FogEndBar), std::int16_t{30000});
  w->HScroll5->setValue(250);
  QCOMPARE(p.ScrollValue(Form1::FogStartBar), std::int16_t{250});
  // Scroll bars are not reset between cases, hence the opening value of 10 by hand. Check12,
  // ticked below, is unticked by cleanup.
  w->HScroll5->setValue(10);
  QCOMPARE(p.CheckValue(Form1::TextureCheck), std::int16_t{1});
  QCOMPARE(p.CheckValue(Form1::FixHeightCheck), std::int16_t{0});
  w->Check12->setChecked(true);
  QCOMPARE(p.CheckValue(Form1::FixHeightCheck), std::int16_t{1});
  QCOMPARE(p.Pic1ScaleWidth(), 553.0f);
  QCOMPARE(p.Pic1ScaleHeight(), 417.0f);
  p.SetText16(-1.5f);
  QCOMPARE(w->Text16->text(), QStringLiteral("-1.5"));
}

void WindowTest::shape2Width_data() {
  QTest::addColumn<float>("twips");
  QTest::addColumn<int>("pixels");
  QTest::newRow("zero") << 0.0f << 0;
  QTest::newRow("full") << 8175.0f << 545;
  // Twips are divided by 15 and a half goes to the even pixel: 22.5 is 1.5 pixels and 37.5 is 2.5,
  // and both become 2. Rounding halves up would give 3 for the second.
  QTest::newRow("1.5 px rounds to even") << 22.5f << 2;
  QTest::newRow("2.5 px rounds to even") << 37.5f << 2;
  // 8175 / 1947 * 100 is about 419.9 twips, or 27.99 pixels, which rounds to 28; cutting off the
  // fraction would give 27.
  QTest::newRow("one row of the build") << 8175.0f / 1947.0f * 100.0f << 28;
}

void WindowTest::shape2Width() {
  QFETCH(float, twips);
  QFETCH(int, pixels);
  const QRect before = w->Shape2->geometry();
  w->SetShape2Width(twips);
  QCOMPARE(w->Shape2->width(), pixels);
  // Only the width may change: the left edge and height must stay, as the bar grows to the right
  // inside its outline.
  QCOMPARE(w->Shape2->pos(), before.topLeft());
  QCOMPARE(w->Shape2->height(), before.height());
  // Back to 25 pixels, the opening width.
  w->SetShape2Width(375.0f);
}

// The bar on the screen, after it grows and shrinks a pixel or none at a time
// with the events handled at each step as the build does, is the bar drawn
// afresh: the fill repaints only what changed, and no old right edge is left
// standing inside it.
void WindowTest::shape2ShownAsItGrows() {
  const QRect band = w->Shape1->geometry();
  // Reads the pixels that are really on the screen, including anything an incomplete repaint left
  // behind. The other lambda renders the same band anew, so the two agree only if no stale pixels
  // remain. Both go to one image format, since QImage comparison is by pixel.
  const auto shown = [&] {
    return w->screen()
        ->grabWindow(w->winId(), band.x(), band.y(), band.width(), band.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto drawn = [&] { return w->grab(band).toImage().convertToFormat(QImage::Format_RGB32); };
  // One row is about 4.2 twips, or 0.28 of a pixel, so the width grows by one pixel or none per
  // step: 200 rows end at 56 pixels, and shrinking to row 150 ends at 42.
  const float strip = 8175.0f / 1947.0f;
  for (int row = 0; row <= 200; ++row) {
    w->SetShape2Width(strip * static_cast<float>(row));
    // Lets the repaint of this step happen before the next one. Without it the updates would merge
    // into a single large repaint and the small ones would go untested.
    QCoreApplication::processEvents();
  }
  QCOMPARE(shown(), drawn());
  for (int row = 200; row >= 150; --row) {
    w->SetShape2Width(strip * static_cast<float>(row));
    QCoreApplication::processEvents();
  }
  QCOMPARE(shown(), drawn());
  w->SetShape2Width(375.0f);
  QCoreApplication::processEvents();
}

// --- focus and keys -------------------------------------------------------------

void WindowTest::viewFocusSwitchesKeysOn() {
  // The focus has to leave the view first, because setFocus on a widget that already has it sends
  // no focus event and the flag would stay 0.
  w->Check12->setFocus();
  w->state.flight.KeysActive = 0;
  w->Pic1->setFocus();
  QCOMPARE(w->state.flight.KeysActive, std::int16_t{1});
  w->Check12->setFocus();  // losing the focus leaves the keys on
  QCOMPARE(w->state.flight.KeysActive, std::int16_t{1});
}

void WindowTest::keyTable_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  // The number handed to MoveObject. keyTable applies it to a copy of the start and compares that
  // with what the tick did.
  QTest::addColumn<int>("command");  // 0: none
  const Qt::KeyboardModifiers none;
  const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
  QTest::newRow("Up") << int(Qt::Key_Up) << none << 1;
  QTest::newRow("Down") << int(Qt::Key_Down) << none << 2;
  QTest::newRow("Left") << int(Qt::Key_Left) << none << 3;
  QTest::newRow("Right") << int(Qt::Key_Right) << none << 4;
  QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << 5;
  QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << 6;
  // The keypad modifier is what separates these from the digit row: 8 with it is command 10, and 8
  // without it, near the end of the table, is no command.
  QTest::newRow("keypad 8") << int(Qt::Key_8) << keypad << 10;
  QTest::newRow("keypad 2") << int(Qt::Key_2) << keypad << 11;
  QTest::newRow("keypad 4") << int(Qt::Key_4) << keypad << 12;
  QTest::newRow("keypad 6") << int(Qt::Key_6) << keypad << 13;
  // With NumLock off the keypad sends arrow codes, still with the keypad modifier. They must map
  // to 10 to 13 like the digits and not to 1 to 4 like the real arrow keys.
  QTest::newRow("keypad 8, NumLock off") << int(Qt::Key_Up) << keypad << 10;
  QTest::newRow("keypad 2, NumLock off") << int(Qt::Key_Down) << keypad << 11;
  QTest::newRow("keypad 4, NumLock off") << int(Qt::Key_Left) << keypad << 12;
  QTest::newRow("keypad 6, NumLock off") << int(Qt::Key_Right) << keypad << 13;
  QTest::newRow("digit 8 is no key") << int(Qt::Key_8) << none << 0;
  QTest::newRow("End is no key") << int(Qt::Key_End) << none << 0;
}

void WindowTest::keyTable() {
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(int, command);
  // Turned and tilted, so each command moves the viewer its own way.
  const Motor::ObjState start = {3.0f, -172.0f, -7.0f, 20.0f, 30.0f, 0.0f, 0.05f};
  w->state.flight.Obj[0] = start;
  tap(key, modifiers);
  Timer1_Timer();
  // For a row without a command the viewer has to be exactly where it started.
  const Motor::ObjState expected = command != 0 ? AfterCommands(start, {command}) : start;
  QVERIFY2(SamePosition(w->state.flight.Obj[0], expected),
           Describe(w->state.flight.Obj[0]) + " not " + Describe(expected));
}

void WindowTest::heldKeys_data() {
  QTest::addColumn<QList<int>>("keys");  // pressed in this order, held over two ticks
  QTest::addColumn<QList<int>>("commands");
  QTest::newRow("Up") << QList<int>{Qt::Key_Up} << QList<int>{1};
  QTest::newRow("Up and Down") << QList<int>{Qt::Key_Up, Qt::Key_Down} << QList<int>{1, 2};
  // The tick goes through its key table in a fixed order, so the order of pressing must not
  // matter: Right, Page Down, Left in the next row act as 3, 4, 6.
  QTest::newRow("Down and Up, in table order") << QList<int>{Qt::Key_Down, Qt::Key_Up} << QList<int>{1, 2};
  QTest::newRow("Right, Page Down, Left")
      << QList<int>{Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Left} << QList<int>{3, 4, 6};
}

void WindowTest::heldKeys() {
  QFETCH(QList<int>, keys);
  QFETCH(QList<int>, commands);
  // Values such as 0.1 and 1000.3 have no exact float form, so each addition may round and a
  // different order of the same commands can end on another last bit. The exact comparison then
  // shows it.
  const Motor::ObjState start = {0.1f, -172.3f, 1000.3f, 20.0f, 30.0f, 0.0f, 0.05f};
  w->state.flight.Obj[0] = start;
  for (int key : keys) press(key);
  Motor::ObjState expected = start;
  for (int tick = 0; tick < 2; ++tick) {
    Timer1_Timer();
    // Held keys act again on each tick, so the whole list of commands is applied once per round,
    // on top of the previous result.
    for (int command : commands) expected = AfterCommands(expected, {command});
    QVERIFY2(SamePosition(w->state.flight.Obj[0], expected),
             Describe(w->state.flight.Obj[0]) + " not " + Describe(expected));
  }
  for (int key : keys) release(key);
}

void WindowTest::tapActsOnceOnTheNextTick() {
  // Page Up takes 0.5 off y, since up is negative here. The first tick uses up the remembered
  // press, -172 to -172.5, and the second finds nothing more.
  tap(Qt::Key_PageUp);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].y, -172.5f);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].y, -172.5f);
}

void WindowTest::keysAreNotPolledWhileInactive() {
  tap(Qt::Key_PageUp);
  w->state.flight.KeysActive = 0;
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].y, -172.0f);
  w->state.flight.KeysActive = 1;
  Timer1_Timer();  // the tap was never queried, so it still reports
  QCOMPARE(w->state.flight.Obj[0].y, -172.5f);
}

// The default landscape keeps its step a frame: the speed keys change
// nothing, and Up still moves one step in a tick, however long it was.
void WindowTest::speedKeysLeaveTheDefaultLandscapeAlone() {
  QVERIFY(!w->state.flight.area);
  // Plus, minus and equal, and the keypad's plus, each pressed and released before the tick.
  // Neither the position nor the stored speed may change.
  for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Equal}) QTest::keyClick(w->Pic1, key);
  QTest::keyClick(w->Pic1, Qt::Key_Plus, Qt::KeypadModifier);
  Timer1_Timer();
  QVERIFY(SamePosition(w->state.flight.Obj[0], Motor::ViewerStart));
  QCOMPARE(w->state.flight.Obj[0].speed, Motor::ViewerStart.speed);
  press(Qt::Key_Up);
  // Holding Up for 100 ms before the tick would lengthen a step measured by time; the step has to
  // remain 0.5.
  QThread::msleep(100);
  Timer1_Timer();
  release(Qt::Key_Up);
  QCOMPARE(w->state.flight.Obj[0].z, 0.5f);
}

// Over the default landscape the place to go to is the map position: the
// boxes then show the numbers typed, and the height stays. One off the land
// is refused with the map position's bounds.
void WindowTest::goToTakesAMapPositionOnTheDefaultLandscape() {
  // An empty result means the place was accepted; otherwise the text is the refusal to show. The
  // map position is 600 minus the coordinate over 90, so 605.5 and 595 put the viewer at x -495
  // and z 450.
  QCOMPARE(GoToText(*w, QStringLiteral("605.5, 595")), QString());
  Timer1_Timer();
  QCOMPARE(QStringList({w->Text8->text(), w->Text9->text()}), QStringList({"605.5", "595"}));
  QCOMPARE(w->state.flight.Obj[0].y, Motor::ViewerStart.y);
  const QString refusal = GoToText(*w, QStringLiteral("620, 600"));
  QVERIFY2(refusal.endsWith(QStringLiteral("589.75 to 610.25 on both boxes")), qPrintable(refusal));
  Timer1_Timer();
  // A refused place must leave the viewer alone, so the box still shows the earlier 605.5 after
  // another tick.
  QCOMPARE(w->Text8->text(), QStringLiteral("605.5"));
}

void WindowTest::rightShiftIsTheFastKey_data() {
  QTest::addColumn<quint32>("keysym");
  QTest::addColumn<float>("z");
  // One Up with right Shift held covers 2.5, five times the plain step of 0.5. Left Shift gives
  // the plain step, so the keysym has to decide and not the Shift modifier, which both rows send.
  QTest::newRow("right Shift") << quint32{0xffe2} << 2.5f;
  QTest::newRow("left Shift") << quint32{0xffe1} << 0.5f;
}

void WindowTest::rightShiftIsTheFastKey() {
  QFETCH(quint32, keysym);
  QFETCH(float, z);
  press(Qt::Key_Shift, Qt::NoModifier, keysym);
  tap(Qt::Key_Up, Qt::ShiftModifier);
  Timer1_Timer();
  // Released only after the tick, since the tick has to find Shift still down when it handles Up.
  release(Qt::Key_Shift, Qt::ShiftModifier, keysym);
  QCOMPARE(w->state.flight.Obj[0].z, z);
}

void WindowTest::focusedScrollBarStillGetsTheKey() {
  w->HScroll7->setFocus();
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->HScroll7));
  QTest::keyClick(w->HScroll7, Qt::Key_Right);
  // The one key press does two things: the bar handles it as a widget and the key state records it
  // for the tick. Were the event consumed on either side, one of the two checks would fail.
  QCOMPARE(w->HScroll7->value(), 801);  // the thumb moves right
  Timer1_Timer();
  // At heading 0, right is towards negative x, which raises the map X because the map counts the
  // other way.
  QCOMPARE(w->state.flight.Obj[0].x, -0.5f);  // stepped right
  w->HScroll7->setValue(800);
}

void WindowTest::deactivationReleasesHeldKeys() {
  press(Qt::Key_Up);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].z, 0.5f);
  press(Qt::Key_Left);  // not yet queried when the application loses activation
  // Both keys are down at this point, but Up has been queried once and Left has not. Releasing
  // them all ends Up at once, while Left is left as a tap that still reports one time: z stays 0.5
  // and x goes to 0.5, then nothing moves.
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  QApplication::sendEvent(qApp, &inactive);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].z, 0.5f);
  QCOMPARE(w->state.flight.Obj[0].x, 0.5f);  // Left reported once
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].x, 0.5f);
  QCOMPARE(w->state.flight.Obj[0].z, 0.5f);
}

// A held key repeats as pairs of a release and a press, both marked as
// repeats, and a tick may fall between the two: the key stays down.
void WindowTest::autoRepeatLeavesAHeldKeyDown() {
  const auto repeat = [this](bool press) {
    QWidget* focused = QApplication::focusWidget();
    // The last argument marks the event as an auto-repeat, which press and release cannot do.
    QTest::simulateEvent(focused ? focused : w->Pic1, press, Qt::Key_Up, Qt::NoModifier, QString(), true);
  };
  press(Qt::Key_Up);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].z, 0.5f);
  repeat(false);
  Timer1_Timer();
  // This tick falls between the repeat's release and its press. Taking that release for a real one
  // would leave z at 0.5.
  QCOMPARE(w->state.flight.Obj[0].z, 1.0f);
  repeat(true);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].z, 1.5f);
  release(Qt::Key_Up);
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].z, 1.5f);
}

// Real key events through the X server: right Shift and the keypad as the
// platform delivers them.
void WindowTest::keysFromTheXServer() {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) QSKIP("xdotool is not installed");
  // The string is split at spaces into separate arguments for xdotool. A failed check in here
  // returns from the lambda only; it marks the case as failed, but the case itself goes on.
  auto send = [&](const QString& keys) { QCOMPARE(QProcess::execute(xdotool, keys.split(QLatin1Char(' '))), 0); };
  // Ticks until one tick moves the viewer (or none does): the events take
  // their time through the server.
  auto tickUntil = [this](bool moving) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
      const Motor::ObjState before = w->state.flight.Obj[0];
      Timer1_Timer();
      // With moving true this returns on the first tick that changes the position, and with moving
      // false on the first that does not. It stops at that very tick, so exactly one step has been
      // taken when the caller looks. After five seconds it gives up with false.
      if (SamePosition(before, w->state.flight.Obj[0]) != moving) return true;
      // qWait handles events while it waits, so key events from the server can come in; a plain
      // sleep would hold them back.
      QTest::qWait(10);
    }
    return false;
  };
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  w->Pic1->setFocus();

  send(QStringLiteral("keydown Shift_R keydown Up"));
  QVERIFY(tickUntil(true));  // Shift_R arrives before Up, so the first step is the fast one
  QCOMPARE(w->state.flight.Obj[0].z, 2.5f);
  send(QStringLiteral("keyup Up keyup Shift_R"));
  // Waits until the releases have arrived. A key still down would go on moving the viewer in the
  // next part.
  QVERIFY(tickUntil(false));

  w->state.flight.Obj[0] = {0.0f, -172.0f, 0.0f, 0.0f, 90.0f, 0.0f, 0.05f};  // heading +x: Up would move x
  send(QStringLiteral("key KP_8"));
  QVERIFY(tickUntil(true));
  // The keypad keys ignore the heading: 8 adds 0.5 to z even while the viewer faces +x. An
  // ordinary Up would have changed x, which is how a mix-up of the two shows.
  QCOMPARE(w->state.flight.Obj[0].z, 0.5f);
  QCOMPARE(w->state.flight.Obj[0].x, 0.0f);
  send(QStringLiteral("key KP_Up"));  // NumLock off
  QVERIFY(tickUntil(true));
  QCOMPARE(w->state.flight.Obj[0].z, 1.0f);
  QCOMPARE(w->state.flight.Obj[0].x, 0.0f);
}

// --- the tick ---------------------------------------------------------------------

void WindowTest::readouts_data() {
  QTest::addColumn<float>("x");
  QTest::addColumn<float>("y");
  QTest::addColumn<float>("z");
  QTest::addColumn<float>("angleX");
  QTest::addColumn<float>("angleY");
  QTest::addColumn<QStringList>("texts");  // Text1..Text6, Text8, Text9
  // Text3 and Text6 both show y, Text4 shows z and Text5 shows x. The last two are the map
  // position, 600 - x / 90 and 600 - z / 90, so x 0 and z 0 read 600.
  QTest::newRow("start") << 0.0f << -172.0f << 0.0f << 0.0f << 0.0f
                         << QStringList{"0", "0", "-172", "0", "0", "-172", "600", "600"};
  QTest::newRow("x 900") << 900.0f << -172.0f << 0.0f << 0.0f << 0.0f
                         << QStringList{"0", "0", "-172", "0", "900", "-172", "590", "600"};
  // 600 + 9000 / 90 is 700, and 600 - 1 / 90 is 599.98889, shown with seven significant digits as
  // 599.9889.
  QTest::newRow("x -9000, z 1") << -9000.0f << -3.25f << 1.0f << 12.5f << -530.5f
                                << QStringList{"12.5", "-530.5", "-3.25", "1", "-9000", "-3.25", "700", "599.9889"};
}

void WindowTest::readouts() {
  QFETCH(float, x);
  QFETCH(float, y);
  QFETCH(float, z);
  QFETCH(float, angleX);
  QFETCH(float, angleY);
  QFETCH(QStringList, texts);
  w->state.flight.Obj[0] = {x, y, z, angleX, angleY, 0.0f, 0.05f};
  Timer1_Timer();
  const QStringList shown = {w->Text1->text(), w->Text2->text(), w->Text3->text(), w->Text4->text(),
                             w->Text5->text(), w->Text6->text(), w->Text8->text(), w->Text9->text()};
  QCOMPARE(shown, texts);
}

// A box too narrow for its text shows the text's first characters, as a
// form's text box does: the sign of a long negative number stays in sight.
// Judged by what the box shows, not by its text.
void WindowTest::readoutsShowTheirBeginning() {
  struct Shown {
    QLineEdit* box;
    const char* text;
  };
  // A failing check returns from this lambda at the first bad box and marks the case as failed;
  // boxes after it in the list are then not looked at.
  const auto check = [](const std::vector<Shown>& shown) {
    for (const auto& [box, text] : shown) {
      const QString name = box->objectName();
      QCOMPARE(box->text(), QString::fromLatin1(text));
      const QImage seen = box->grab().toImage();  // painting places the text
      const QPoint leftEdge(box->contentsRect().left() + 1, box->height() / 2);
      const QPoint rightEdge(box->contentsRect().right() - 1, box->height() / 2);
      // The characters between the two edges must be fewer than the text has. If everything
      // fitted, the box would show the beginning whatever it did and the next check would prove
      // nothing.
      QVERIFY2(box->cursorPositionAt(rightEdge) - box->cursorPositionAt(leftEdge) < box->text().size(),
               qPrintable(name + QStringLiteral(": the whole text fits, nothing to judge")));
      QVERIFY2(box->cursorPositionAt(leftEdge) == 0, qPrintable(name + QStringLiteral(" hides its first character")));
      // The same box showing the text from its first character.
      QLineEdit reference(box->parentWidget());
      // Built under the same parent with the same size, state and alignment, so that the position
      // of the text is the one thing that could make the two pictures differ. It does not have to
      // be shown, as grab renders it directly.
      reference.setGeometry(box->geometry());
      reference.setEnabled(false);
      reference.setText(box->text());
      reference.setCursorPosition(0);
      reference.setAlignment(box->alignment());
      QVERIFY2(seen == reference.grab().toImage(), qPrintable(name + QStringLiteral(" looks otherwise")));
    }
  };
  // West, south and below: long negative read-outs.
  w->state.flight.Obj[0] = {-12345.67f, -1234.567f, -98765.43f, -89.12345f, -180.5055f, 0.0f, 0.05f};
  Timer1_Timer();
  // Written after the tick, so that nothing the tick does to this box can replace the value.
  w->SetText16(0.06707767f);
  check({{w->Text1, "-89.12345"},
         {w->Text2, "-180.5055"},
         {w->Text3, "-1234.567"},
         {w->Text4, "-98765.43"},
         {w->Text5, "-12345.67"},
         {w->Text6, "-1234.567"},
         {w->Text16, "0.06707767"}});
  // Far east and north: the map position turns negative.
  w->state.flight.Obj[0] = {93345.67f, -172.0f, 98765.43f, 0.0f, 0.0f, 0.0f, 0.05f};
  Timer1_Timer();
  // 600 - 93345.67 / 90 is -437.1741 and 600 - 98765.43 / 90 is -497.3937, both too long for their
  // boxes.
  check({{w->Text8, "-437.1741"}, {w->Text9, "-497.3937"}});
}

// The keys are polled first: the read-outs of a tick show where its keys
// moved the viewer.
void WindowTest::readoutsShowTheMoveOfTheirTick() {
  press(Qt::Key_Up);      // heading 0: z + 0.5
  press(Qt::Key_PageUp);  // y - 0.5
  Timer1_Timer();
  release(Qt::Key_PageUp);
  release(Qt::Key_Up);
  const QStringList shown = {w->Text3->text(), w->Text4->text(), w->Text6->text(), w->Text8->text(), w->Text9->text()};
  // 600 - 0.5 / 90 is 599.99444, shown as 599.9944. Read-outs written before the polling would
  // still say "-172", "0" and "600".
  QCOMPARE(shown, (QStringList{"-172.5", "0.5", "-172.5", "600", "599.9944"}));
}

// A read-out is written only when its text changes: assistive technology
// hears each write, as a change of the text and a move of the caret, which
// the box signals too.
void WindowTest::unchangedReadoutsAreNotWritten() {
  QLineEdit* const readouts[] = {w->Text1, w->Text2, w->Text3, w->Text4,  w->Text5,
                                 w->Text6, w->Text8, w->Text9, w->Text15, w->Text16};
  // Brings the boxes up to date before the spies are attached, so that the second tick has nothing
  // new to write. The clock does move on, but by too little to change the hundredths shown.
  Timer1_Timer();
  std::vector<std::unique_ptr<QSignalSpy>> texts, carets;
  for (QLineEdit* box : readouts) {
    // The two lists of spies run parallel to the array of boxes, so index 4 is Text5 and index 6
    // is Text8. They are held by pointer because a QSignalSpy cannot be copied or moved into a
    // vector.
    texts.push_back(std::make_unique<QSignalSpy>(box, &QLineEdit::textChanged));
    carets.push_back(std::make_unique<QSignalSpy>(box, &QLineEdit::cursorPositionChanged));
  }
  Timer1_Timer();  // the same position, the same hundredth of an hour
  for (std::size_t i = 0; i < std::size(readouts); ++i) {
    QVERIFY2(texts[i]->isEmpty() && carets[i]->isEmpty(),
             qPrintable(readouts[i]->objectName() + QStringLiteral(" written again")));
  }
  w->state.flight.Obj[0].x = 900.0f;
  Timer1_Timer();
  // Moving x from 0 to 900 changes Text5 from "0" to "900" and Text8 from "600" to "590". The
  // pitch in Text1 stays the same and must not be written.
  QCOMPARE(texts[4]->size(), 1);  // Text5, X
  QCOMPARE(texts[6]->size(), 1);  // Text8, the map X
  QCOMPARE(texts[0]->size(), 0);
}

void WindowTest::fixHeight() {
  std::ranges::fill(w->state.scene->heights.samples, std::int16_t{100});  // height 5
  Timer1_Timer();
  QCOMPARE(w->state.flight.Obj[0].y, -172.0f);  // not ticked: only the keys move y
  w->Check12->setChecked(true);
  Timer1_Timer();
  // Up is negative, so ground of height 5 lies at -5, and the viewer is set 98 above it: -5 - 98 =
  // -103.
  QCOMPARE(w->state.flight.Obj[0].y, -103.0f);
  QCOMPARE(w->Text3->text(), QStringLiteral("-172"));  // shown before the fix
  Timer1_Timer();
  // Read-outs are written before the height is fixed, so the new y shows one tick later.
  QCOMPARE(w->Text3->text(), QStringLiteral("-103"));
  QCOMPARE(w->Text6->text(), QStringLiteral("-103"));
}

void WindowTest::groundQueryReadsTheShownMapPosition() {
  // A ramp along the columns, so the height tells which map X was queried.
  for (int row = 0; row < Terrain::MapSize; ++row) {
    for (int column = 0; column < Terrain::MapSize; ++column) {
      // With each sample equal to its column, the ground differs between map X 649 and 649.5 and
      // the viewer's height gives away which was used.
      w->state.scene->heights.at(column, row) = static_cast<std::int16_t>(column);
    }
  }
  // German writes the number as "649,5". A query that read the box with a decimal point in mind
  // could stop at the comma and use 649. init sets the locale back before the next case.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  w->Check12->setChecked(true);
  w->state.flight.Obj[0].x = -4455.0f;  // map X 649.5
  Timer1_Timer();
  QCOMPARE(w->Text8->text(), QStringLiteral("649,5"));
  QVERIFY(w->state.flight.Obj[0].y == Math3D::GroundHeight(w->state.scene->heights, 649.5f, 600.0f) - 98.0f);
  // Guards the check above: it means something only if the ground at 649 really gives another
  // height than at 649.5.
  QVERIFY(w->state.flight.Obj[0].y != Math3D::GroundHeight(w->state.scene->heights, 649.0f, 600.0f) - 98.0f);
}

void WindowTest::clock_data() {
  QTest::addColumn<float>("before");
  QTest::addColumn<float>("after");
  QTest::addColumn<QString>("shown");
  QTest::newRow("noon") << 43200.0f << 43200.015625f << "12";
  // The clock is moved on first and shown afterwards, in hours: 43236 / 3600 is 12.01.
  QTest::newRow("36 s later") << 43235.984375f << 43236.0f << "12.01";
  // 43235.984375 / 3600 is about 12.009996. The box must say "12", so the hundredths are cut off
  // and not rounded.
  QTest::newRow("just short of it") << 43235.96875f << 43235.984375f << "12";
  QTest::newRow("midnight, no wrap") << 86399.984375f << 86400.0f << "24";
  QTest::newRow("past 24 h") << 86435.984375f << 86436.0f << "24.01";
  // From 262144 (2 to the 18th) upwards floats lie 1/32 apart. A step of no more than half of that
  // rounds back to the same value, so the clock stands still. 262144 / 3600 is 72.817, cut to
  // 72.81.
  QTest::newRow("the step no longer counts") << 262144.0f << 262144.0f << "72.81";
}

void WindowTest::clock() {
  QFETCH(float, before);
  QFETCH(float, after);
  QFETCH(QString, shown);
  w->state.flight.DayClock = before;
  Timer1_Timer();
  QVERIFY(w->state.flight.DayClock == after);
  QCOMPARE(w->Text15->text(), shown);
}

void WindowTest::frameCounter() {
  for (int i = 0; i < 3; ++i) Timer1_Timer();
  // Earlier cases tick without calling Timer2_Timer, and the count still starts from 0 here,
  // because cleanup has written the opening "0" back into Label1. Timer2_Timer moves the count to
  // Label2 and starts Label1 afresh.
  QCOMPARE(w->Label1->text(), QStringLiteral("3"));
  QCOMPARE(w->Label2->text(), QStringLiteral("0"));
  Timer2_Timer();
  QCOMPARE(w->Label2->text(), QStringLiteral("3"));
  QCOMPARE(w->Label1->text(), QStringLiteral("0"));
  Timer1_Timer();
  Timer2_Timer();
  QCOMPARE(w->Label2->text(), QStringLiteral("1"));
  Timer2_Timer();  // a second without ticks
  QCOMPARE(w->Label2->text(), QStringLiteral("0"));
}

void WindowTest::tickFallingDueDuringATickIsDropped() {
  int calls = 0, depth = 0, deepest = 0;
  // Lets the callback reach the timer that owns it; it is filled in below, before the first Fire.
  Platform::IntervalTimer* timer = nullptr;
  Platform::IntervalTimer ticking(nullptr, "Ticking", 1, Qt::PreciseTimer, [&] {
    ++calls;
    deepest = std::max(deepest, ++depth);
    if (calls == 1) {
      // Two ways for a tick to fall due inside a tick: a direct Fire, and the real 1 ms timer,
      // which gets about 40 ms of yields to go off. Both must be dropped, neither nested (deepest
      // stays 1) nor run later (calls stays 1).
      timer->Fire();  // falls due now
      timer->start();
      for (int i = 0; i < 20; ++i) {  // yields while the real timer falls due
        QThread::msleep(2);
        Platform::Yield();
      }
      // Stopped before the tick ends, so the count afterwards changes only through the explicit
      // Fire below.
      timer->stop();
    }
    --depth;
  });
  timer = &ticking;
  ticking.Fire();
  QCOMPARE(calls, 1);
  QCOMPARE(deepest, 1);
  ticking.Fire();  // and the next tick runs again
  QCOMPARE(calls, 2);
}

// --- platform services ------------------------------------------------------------

void WindowTest::unloadEndsWithStatusZero() {
  // Unload releases the context; the view keeps it here for the cases after
  // this one.
  w->keepContext = true;
  const int releases = w->releases;
  // Runs however the case is left, including the return inside QFAIL or a failing QCOMPARE, so the
  // flag cannot stay set for later cases.
  const auto restore = qScopeGuard([&] {
    w->keepContext = false;
    w->Pic1->gl().MakeCurrent();
  });
  std::int16_t cancel = 0;
  try {
    // Has to finish through Platform::End, which the hook turns into a thrown Ended; reaching the
    // next line means it returned instead.
    Form_Unload(cancel);
    QFAIL("Form_Unload returned");
  } catch (const Ended& ended) {
    QCOMPARE(ended.status, 0);
  }
  QCOMPARE(cancel, std::int16_t{0});
  // Counted against the number before the call, so exactly one release has to come from this
  // unload.
  QCOMPARE(w->releases, releases + 1);
}

void WindowTest::endFlushesAndStopsEverything() {
  QProcess child;
  // Ending the process can only be watched from outside, so this executable starts itself again in
  // the mode that main hands to EndFromNestedLoop.
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-from-nested-loop")});
  QVERIFY(child.waitForFinished(10000));
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 3);
  // The comparison is exact: the text must be there, which shows that the buffer was flushed, and
  // " after end" must not, which shows that no pending timer ran.
  QCOMPARE(child.readAllStandardOutput(), QByteArray("before end"));
}

void WindowTest::reportError() {
  QTemporaryFile capture;
  QVERIFY(capture.open());
  // Sends out what was written earlier before descriptor 2 is redirected, so that it does not end
  // up in the captured file.
  std::fflush(stderr);
  const int saved = dup(2);
  // From here until the second dup2 all error output goes into the temporary file. No check stands
  // in between, as a failing one would return with the redirection still in place.
  dup2(capture.handle(), 2);
  // The last argument asks for a message box as well as the line on stderr; the next call passes
  // false and must add no box.
  Platform::ReportError("terrain/heightmap.raw", "shorter than 4194304 bytes", true);
  Platform::ReportError("terrain/ba.jpg", "cannot be decoded", false);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);

  // Opened a second time by name, so reading starts at the beginning whatever position the writing
  // descriptor has reached.
  QFile log(capture.fileName());
  QVERIFY(log.open(QIODevice::ReadOnly));
  QCOMPARE(log.readAll(), QByteArray("quarvel: terrain/heightmap.raw: shorter than 4194304 bytes\n"
                                     "quarvel: terrain/ba.jpg: cannot be decoded\n"));
  QCOMPARE(boxes.size(), std::size_t{1});  // only the first asked for a box
  QVERIFY(boxes[0].first.find("terrain/heightmap.raw") != std::string::npos);
  QVERIFY(boxes[0].first.find("shorter than 4194304 bytes") != std::string::npos);
}

void WindowTest::messageBoxIsModalOkOnly() {
  Platform::MessageBox("Missing Texture: terrain/sky.bmp", "Texture Load Error");
  Platform::MessageBox("no title given", "");
  QCOMPARE(boxes.at(0).second, std::string("Texture Load Error"));
  QCOMPARE(boxes.at(1).second, QCoreApplication::applicationName().toStdString());

  // The real box, closed from inside its own event loop.
  auto hook = std::exchange(Platform::TestHooks.messageBox, nullptr);
  QString title, text;
  bool modal = false, okOnly = false, noIcon = false;
  QTimer closer;
  // MessageBox does not return until the box is closed, so the box is inspected from a timer
  // running in the box's own event loop. Ticks before it is up find no modal widget and wait for
  // the next one.
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    modal = box->isModal();
    okOnly = box->standardButtons() == QMessageBox::Ok;
    noIcon = box->icon() == QMessageBox::NoIcon;
    // Ends the box's loop, so all properties have to be read before this.
    box->accept();
  });
  closer.start();
  Platform::MessageBox("OpenGL window not created!", "Quarvel");
  Platform::TestHooks.messageBox = hook;
  // The box took the activation, and without a window manager nothing hands
  // it back: the cases after this one expect the window active, as it opened.
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  QCOMPARE(title, QStringLiteral("Quarvel"));
  QCOMPARE(text, QStringLiteral("OpenGL window not created!"));
  QVERIFY(modal && okOnly && noIcon);
}

void WindowTest::fileExistsMeansAnythingOfThatName() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("terrain/folder")));
  QFile file(dir.filePath(QStringLiteral("terrain/sky.bmp")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  const QString before = QDir::currentPath();
  // FileExists is given relative names, which resolve against the current folder.
  QVERIFY(QDir::setCurrent(dir.path()));
  const bool file_ = Platform::FileExists("terrain/sky.bmp");
  const bool folder = Platform::FileExists("terrain/folder");
  const bool missing = Platform::FileExists("terrain/ba.jpg");
  // Put back before the checks: a failing one returns at once, and later cases would then run in a
  // folder that is removed together with dir.
  QDir::setCurrent(before);
  QVERIFY(file_);
  QVERIFY(folder);
  QVERIFY(!missing);
}

void WindowTest::programFolder() {
  const QString folder = QString::fromStdString(Platform::ProgramFolder());
  // Callers add their own slash, as the next check does, so the folder must come without one.
  QVERIFY(!folder.endsWith(QLatin1Char('/')));
  QVERIFY(
      QFileInfo(folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName()).isFile());
}

int main(int argc, char** argv) {
  // Has to come before the QApplication, because the child mode makes its own QCoreApplication and
  // a process may have only one at a time.
  if (argc > 1 && std::string(argv[1]) == "--end-from-nested-loop") return EndFromNestedLoop(argc, argv);
  QApplication app(argc, argv);
  // Declared after the application and so destroyed before it, which takes the window down while
  // the QApplication still exists, as Qt requires of widgets.
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
