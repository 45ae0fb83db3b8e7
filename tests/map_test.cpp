// The map under the status line, in the real window over the default data:
// a click or a drag moves the eye there, the map is repainted only when what
// it marks moves, it shows the area of its scene, and assistive technology
// hears its name, what it is for and, when it asks, where the eye is.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "app/Form1.h"
#include "app/MapView.h"
#include "app/NumberText.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "format/DataFormat.h"

using namespace Form1;

namespace {

struct Ended {
  int status;
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The map's pixel that shows world point (x, z) of the drawn square, the
// area of the default landscape, which the square map shows whole.
QPoint MapPixel(const MapView& map, float x, float z) {
  const QRectF world = MapWorldArea(Format::SampleArea{});
  return QPointF((x - world.left()) / world.width() * map.width(), (z - world.top()) / world.height() * map.height())
      .toPoint();
}

// The map position the read-outs show for world point (x, z): the eye at
// (x, z) is stored negated.
float MapPositionOf(float world) { return 600.0f + world / 90.0f; }

}  // namespace

class MapTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void clickMovesTheEyeThereAtItsHeight_data();
  void clickMovesTheEyeThereAtItsHeight();
  void dragFollowsThePointer();
  void repaintedOnlyWhenAMarkMoves();
  void showsTheAreaOfItsScene();
  void toldToAssistiveTechnology();

 private:
  void Tick() { Timer1_Timer(); }
  float ShownMap(QLineEdit* box) const { return NumberValue(box->text()); }

  std::unique_ptr<Window> w;
};

void MapTest::initTestCase() {
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    qWarning("box: %s", text.c_str());
  };
  Platform::TestHooks.end = [](int status) { throw Ended{status}; };
  const QString bin = QCoreApplication::applicationDirPath();
  QVERIFY2(QFileInfo::exists(bin + QStringLiteral("/terrain/heightmap.raw")) && QDir::setCurrent(bin),
           "no default data beside the test executable; build the project first");
  w = std::make_unique<Window>(Window::Timers::Held);
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  Tick();  // start-up, on the default data
  QCOMPARE(Started, std::int16_t{1});
}

void MapTest::init() {
  w->state.flight.Obj[0] = Motor::ViewerStart;
  Tick();
}

void MapTest::clickMovesTheEyeThereAtItsHeight_data() {
  QTest::addColumn<float>("x");
  QTest::addColumn<float>("z");
  QTest::newRow("north-west") << -700.0f << -600.0f;
  QTest::newRow("south-east") << 500.0f << 800.0f;
  QTest::newRow("near the middle") << 40.0f << -30.0f;
}

void MapTest::clickMovesTheEyeThereAtItsHeight() {
  QFETCH(float, x);
  QFETCH(float, z);
  const QString height = w->Text3->text();
  QTest::mouseClick(w->Map, Qt::LeftButton, {}, MapPixel(*w->Map, x, z));
  Tick();
  // Within a map pixel: the square's 1847 units over the map's width.
  const float pixel = 1847.0f / static_cast<float>(w->Map->width()) / 90.0f;
  QVERIFY2(std::abs(ShownMap(w->Text8) - MapPositionOf(x)) <= pixel, qPrintable(w->Text8->text()));
  QVERIFY2(std::abs(ShownMap(w->Text9) - MapPositionOf(z)) <= pixel, qPrintable(w->Text9->text()));
  QCOMPARE(w->Text3->text(), height);
}

void MapTest::dragFollowsThePointer() {
  const QPoint from = MapPixel(*w->Map, -400, -400), to = MapPixel(*w->Map, 300, 200);
  QTest::mousePress(w->Map, Qt::LeftButton, {}, from);
  Tick();
  const float startX = ShownMap(w->Text8);
  for (int step = 1; step <= 4; ++step) {
    const QPoint at = from + (to - from) * step / 4;
    QMouseEvent move(QEvent::MouseMove, at, w->Map->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w->Map, &move);
    Tick();
    QVERIFY2(ShownMap(w->Text8) > startX, qPrintable(w->Text8->text()));
  }
  QTest::mouseRelease(w->Map, Qt::LeftButton, {}, to);
  QVERIFY(std::abs(ShownMap(w->Text8) - MapPositionOf(300)) < 0.5f);
  QVERIFY(std::abs(ShownMap(w->Text9) - MapPositionOf(200)) < 0.5f);
  // Without a button held the pointer moves nothing.
  const QString shown = w->Text8->text();
  QMouseEvent hover(QEvent::MouseMove, from, w->Map->mapToGlobal(from), Qt::NoButton, Qt::NoButton, {});
  QApplication::sendEvent(w->Map, &hover);
  Tick();
  QCOMPARE(w->Text8->text(), shown);
}

void MapTest::repaintedOnlyWhenAMarkMoves() {
  PaintCounter counter;
  w->Map->installEventFilter(&counter);
  const auto paintsAfter = [&](const std::function<void(Motor::ObjState&)>& change) {
    QCoreApplication::processEvents();
    counter.paints = 0;
    change(w->state.flight.Obj[0]);
    for (int tick = 0; tick < 5; ++tick) Tick();
    QCoreApplication::processEvents();
    return counter.paints;
  };
  QCOMPARE(paintsAfter([](Motor::ObjState&) {}), 0);
  QCOMPARE(paintsAfter([](Motor::ObjState& o) { o.x += 0.01f; }), 0);  // less than a map pixel
  QVERIFY(paintsAfter([](Motor::ObjState& o) { o.x += 100.0f; }) > 0);
  QVERIFY(paintsAfter([](Motor::ObjState& o) { o.angleY += 45.0f; }) > 0);
  QVERIFY(paintsAfter([](Motor::ObjState& o) { o.angleX += 20.0f; }) > 0);  // the reach comes nearer
  w->Map->removeEventFilter(&counter);
}

// The map shows its scene's area, and none of the padding around it.
void MapTest::showsTheAreaOfItsScene() {
  MapView map(nullptr);
  map.resize(100, 50);
  QImage ground(256, 256, QImage::Format_RGB32);
  ground.fill(Qt::blue);
  const Format::SampleArea area{512, 1024, 1024, 512};  // a quarter of the picture's side each way
  QPainter(&ground).fillRect(64, 128, 128, 64, Qt::red);
  map.ShowScene(ground, area);
  // The eye far off the area, so that no mark lies over the map.
  map.ShowEye({Motor::ObjState{5000, -172, 5000, 0, 180, 0, 0}, 1, 0});
  const QImage shown = map.grab().toImage();
  for (const QPoint at : {QPoint(2, 2), QPoint(97, 2), QPoint(50, 25), QPoint(2, 47), QPoint(97, 47)}) {
    QCOMPARE(shown.pixelColor(at), QColor(Qt::red));
  }
}

void MapTest::toldToAssistiveTechnology() {
  QAccessibleInterface* map = QAccessible::queryAccessibleInterface(w->Map);
  QVERIFY(map != nullptr);
  QCOMPARE(map->text(QAccessible::Name), QStringLiteral("Map"));
  QCOMPARE(map->role(), QAccessible::Graphic);
  QVERIFY(map->text(QAccessible::Description).contains(QStringLiteral("click or drag")));
  QVERIFY(map->text(QAccessible::Description).contains(QStringLiteral("map position 600, 600, heading 0 degrees")));
  QVERIFY(QAccessible::queryAccessibleInterface(w.get())->indexOfChild(map) >= 0);
  // Where the eye is, as it is when asked.
  QTest::mouseClick(w->Map, Qt::LeftButton, {}, MapPixel(*w->Map, 900, 0));
  Tick();
  const QString place = QStringLiteral("map position %1, %2").arg(w->Text8->text(), w->Text9->text());
  QVERIFY2(map->text(QAccessible::Description).contains(place), qPrintable(map->text(QAccessible::Description)));
  QVERIFY(w->Map->focusPolicy() & Qt::TabFocus);
}

QTEST_MAIN(MapTest)
#include "map_test.moc"
