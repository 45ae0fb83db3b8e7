// flight_test.cpp - the flight by time in the real window, over a small
// imported raster: the speed keys, Fix height over the ground under the eye,
// Page Up raising the held height, and the status line that shows both. The
// window starts once on the import (start-up reads one data folder per run).
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "DemRasters.h"
#include "TempFolder.h"
#include "app/DataPlaces.h"
#include "app/Form1.h"
#include "app/KeyState.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "engine/AreaFlight.h"
#include "engine/Motor.h"
#include "import/DemImport.h"
#include "math3d/Math3D.h"

using namespace Form1;

namespace {

// A hill in UTM zone 60 S, whose seven-digit northing and three-digit
// longitude make the status line's longest numbers.
test::Raster HillRaster() {
  test::Raster r;
  r.width = 61;
  r.height = 41;
  r.transform = {300000, 90, 0, 5920000, 0, -90};
  r.epsg = 32760;
  r.value = [](int, int c, int row) { return 200 + 600 * std::max(0.0, 1 - std::hypot(c - 40, row - 12) / 12.0); };
  return r;
}

}  // namespace

class FlightTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void speedKeys_data();
  void speedKeys();
  void fixHeightHoldsItsHeightOverTheGroundUnderTheEye();
  void pageUpRaisesTheHeldHeight();

 private:
  void press(int key) { Send(QEvent::KeyPress, key); }
  void release(int key) { Send(QEvent::KeyRelease, key); }
  void Send(QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(w->Pic1, &event);
  }
  Motor::AreaFlight& Flight() { return *w->state.flight.area; }
  // The eye `above` world units over the map at (column, row).
  void PlaceEye(float column, float row, float above) {
    Motor::ObjState& eye = w->state.flight.Obj[0];
    eye.x = 1023 - column;
    eye.z = 1023 - row;
    eye.y = Math3D::GroundHeight(w->state.scene->heights, column, row) - above;
  }

  test::TempFolder work{"flight"};
  std::unique_ptr<Window> w;
  std::optional<Motor::AreaFlight> first;
};

void FlightTest::initTestCase() {
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) { QFAIL(text.c_str()); };
  const auto raster = work.dir / "hill.tif";
  test::WriteRaster(HillRaster(), "GTiff", raster);
  maketerrain::DemRequest request;
  request.dem = raster;
  request.out = work.dir / "hill";
  const maketerrain::DemOutcome made = maketerrain::ImportDem(request).outcome;
  QVERIFY2(made.ok(), made.error.c_str());
  StartPath = request.out.string();
  w = std::make_unique<Window>(Window::Timers::Held);
  w->show();
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  Timer1_Timer();
  WaitForFrame();
  QVERIFY2(w->state.flight.area, "the import has no fit");
  QCOMPARE(w->windowTitle(), QStringLiteral("Quarvel - hill"));  // the folder it was started on
  first = w->state.flight.area;
}

void FlightTest::init() {
  ForgetAllKeys();
  w->state.flight.area = first;
  w->Check12->setChecked(false);
  w->Pic1->setFocus();
}

void FlightTest::cleanup() { ForgetAllKeys(); }

void FlightTest::speedKeys_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<float>("factor");
  QTest::newRow("-") << int(Qt::Key_Minus) << Qt::KeyboardModifiers() << 0.5f;
  QTest::newRow("+") << int(Qt::Key_Plus) << Qt::KeyboardModifiers() << 2.0f;
  QTest::newRow("=") << int(Qt::Key_Equal) << Qt::KeyboardModifiers() << 2.0f;
  QTest::newRow("keypad +") << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 2.0f;
  QTest::newRow("keypad -") << int(Qt::Key_Minus) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0.5f;
}

// Each speed key halves or doubles the speed once, the eye stays where it is,
// and the status line shows the new speed in metres a second.
void FlightTest::speedKeys() {
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(float, factor);
  const Motor::ObjState before = w->state.flight.Obj[0];
  QTest::keyClick(w->Pic1, static_cast<Qt::Key>(key), modifiers);
  QCOMPARE(Flight().speed, first->speed * factor);
  Timer1_Timer();
  WaitForFrame();
  const Motor::ObjState& after = w->state.flight.Obj[0];
  QVERIFY(after.x == before.x && after.y == before.y && after.z == before.z);
  const QString speed = QStringLiteral(" | %1 m/s").arg(std::lround(Flight().MetresASecond()));
  QVERIFY2(w->StatusLine->text().endsWith(speed), qPrintable(w->StatusLine->text()));
}

// Fix height holds the eye its first height over the ground right under it,
// wherever it goes over the hill; the status line shows that height whole.
void FlightTest::fixHeightHoldsItsHeightOverTheGroundUnderTheEye() {
  const Terrain::HeightGrid& heights = w->state.scene->heights;
  w->Check12->setChecked(true);
  QCOMPARE(Flight().heldHeight, Motor::FixedHeightOver(first->fit));
  for (const auto& [column, row] : {std::pair{1500.5f, 700.25f}, std::pair{1200.0f, 1100.0f}}) {
    PlaceEye(column, row, 300);
    Timer1_Timer();
    WaitForFrame();
    const float y = w->state.flight.Obj[0].y;
    QCOMPARE(y, Math3D::GroundHeight(heights, column, row) - Flight().heldHeight);
  }
  const QString held = QStringLiteral("held %1 m, ").arg(std::lround(Flight().HeldMetres()));
  QVERIFY2(w->StatusLine->text().contains(held), qPrintable(w->StatusLine->text()));
  const QRect room = w->StatusLine->contentsRect();
  QVERIFY2(room.contains(w->StatusLine->fontMetrics().boundingRect(room, Qt::TextWordWrap, w->StatusLine->text())),
           qPrintable(w->StatusLine->text()));
}

// Page Up held raises the held height, and the eye with it; let go, it stays.
void FlightTest::pageUpRaisesTheHeldHeight() {
  w->Check12->setChecked(true);
  PlaceEye(1200, 1100, 0);
  Timer1_Timer();
  WaitForFrame();
  const float held = Flight().heldHeight, y = w->state.flight.Obj[0].y;
  press(Qt::Key_PageUp);
  QThread::msleep(50);
  Timer1_Timer();
  WaitForFrame();
  release(Qt::Key_PageUp);
  Timer1_Timer();
  WaitForFrame();
  const float raised = Flight().heldHeight;
  QVERIFY2(raised > held, qPrintable(QStringLiteral("%1 -> %2").arg(held).arg(raised)));
  const Motor::ObjState& eye = w->state.flight.Obj[0];
  QVERIFY(eye.y < y);  // the stored height is negated: the eye rose
  QCOMPARE(eye.y, Motor::HeldY(Flight(), eye, w->state.scene->heights));
  Timer1_Timer();
  QCOMPARE(Flight().heldHeight, raised);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FlightTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "flight_test.moc"
