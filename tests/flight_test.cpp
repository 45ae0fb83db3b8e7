// flight_test.cpp - the flight by time in the real window, over a small
// imported raster: the speed keys, Fix height over the ground under the eye,
// Page Up raising the held height, the status line that shows both, and the
// map of the area, not of the padding around it. The window starts once on the import (start-up reads one data folder
// per run).
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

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
#include "app/MapView.h"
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
  void goToTakesTheEyeToALatitudeAndLongitude();
  void goToOutsideTheAreaIsRefusedWithItsBounds();
  void theMapSpansTheAreaAlone();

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

  // Answers the go-to question that is about to be asked: `text` typed and
  // accepted, or the question cancelled when `text` is null.
  static void Answer(const QString& text) {
    QTimer::singleShot(0, [text] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      if (text.isNull()) return dialog->reject();
      dialog->setTextValue(text);
      dialog->accept();
    });
  }
  void Tick() {
    Timer1_Timer();
    WaitForFrame();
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

// Ctrl+G to the latitude and longitude the status line read at one place
// takes the eye back there from another, at its present height, and the
// status line reads that place again, to its last decimal.
void FlightTest::goToTakesTheEyeToALatitudeAndLongitude() {
  static const QRegularExpression LatLon(QStringLiteral("^([0-9.]+)\u00b0 ([NS]), ([0-9.]+)\u00b0 ([EW])"));
  PlaceEye(1200, 1100, 300);
  Tick();
  const QRegularExpressionMatch there = LatLon.match(w->StatusLine->text());
  QVERIFY2(there.hasMatch(), qPrintable(w->StatusLine->text()));
  PlaceEye(1500.5f, 700.25f, 300);
  Tick();
  const float height = w->state.flight.Obj[0].y;
  Answer(QStringLiteral("%1 %2 %3 %4").arg(there.captured(1), there.captured(2), there.captured(3), there.captured(4)));
  QTest::keyClick(w->Pic1, Qt::Key_G, Qt::ControlModifier);
  const Motor::ObjState& eye = w->state.flight.Obj[0];
  QCOMPARE(eye.y, height);
  // Five decimals of a degree are about a metre: well within a step.
  QVERIFY2(std::abs(eye.x - (1023 - 1200)) < 1 && std::abs(eye.z - (1023 - 1100)) < 1,
           qPrintable(QStringLiteral("%1, %2").arg(eye.x).arg(eye.z)));
  Tick();
  const QRegularExpressionMatch back = LatLon.match(w->StatusLine->text());
  QVERIFY2(back.hasMatch(), qPrintable(w->StatusLine->text()));
  constexpr double LastDecimal = 1.5e-5;
  QVERIFY2(std::abs(back.captured(1).toDouble() - there.captured(1).toDouble()) < LastDecimal &&
               std::abs(back.captured(3).toDouble() - there.captured(3).toDouble()) < LastDecimal,
           qPrintable(there.captured(0) + QStringLiteral(" -> ") + back.captured(0)));
}

// A place off the area is refused in a box that gives the area's bounds in
// latitude and longitude, the question comes back, and the eye stays.
void FlightTest::goToOutsideTheAreaIsRefusedWithItsBounds() {
  PlaceEye(1200, 1100, 300);
  const Motor::ObjState before = w->state.flight.Obj[0];
  QString box;
  Platform::TestHooks.messageBox = [&box](const std::string& text, const std::string&) {
    box = QString::fromStdString(text);
    Answer(QString());  // the question asked again, cancelled
  };
  Answer(QStringLiteral("0, 0"));
  QTest::keyClick(w->Pic1, Qt::Key_G, Qt::ControlModifier);
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) { QFAIL(text.c_str()); };
  static const QRegularExpression Bounds(QStringLiteral(
      "^Outside the area: it spans latitude [0-9.]+\u00b0 S to [0-9.]+\u00b0 S, longitude [0-9.]+\u00b0 [EW] to "
      "[0-9.]+\u00b0 [EW]$"));
  QVERIFY2(Bounds.match(box).hasMatch(), qPrintable(box));
  const Motor::ObjState& eye = w->state.flight.Obj[0];
  QVERIFY(eye.x == before.x && eye.z == before.z);
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// The hill is wider than deep: the map shows the area's samples whole, from
// corner to corner, and a click in the margin above or below keeps to its edge
// (a click at the null point would be one in the middle).
void FlightTest::theMapSpansTheAreaAlone() {
  const Format::SampleArea area = w->state.scene->placement->record->area;
  QVERIFY(area.width > area.height);
  // The clicks a pixel in from the corners, each within another pixel.
  const float pixel = 2.0f * static_cast<float>(area.width) / static_cast<float>(w->Map->width());
  const struct {
    QPoint at;
    float x, z;  // world, the eye's place
  } clicks[] = {
      {{1, 1}, static_cast<float>(area.column - 1023), static_cast<float>(area.row - 1023)},
      {{w->Map->width() - 1, w->Map->height() - 1},
       static_cast<float>(area.column + area.width - 1023),
       static_cast<float>(area.row + area.height - 1023)},
  };
  for (const auto& click : clicks) {
    QTest::mouseClick(w->Map, Qt::LeftButton, {}, click.at);
    const Motor::ObjState& eye = w->state.flight.Obj[0];
    QVERIFY2(std::abs(-eye.x - click.x) <= pixel && std::abs(-eye.z - click.z) <= pixel,
             qPrintable(QStringLiteral("(%1, %2) for (%3, %4)").arg(-eye.x).arg(-eye.z).arg(click.x).arg(click.z)));
  }
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FlightTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "flight_test.moc"
