// What assistive technology is handed for the window, at Qt's accessibility
// interfaces (the end-to-end case "atspi" reads the same through the bus):
// the roles that replace Qt's own, the loading bar's value, and hidden
// controls kept out of reach, and a name of its own and a description for
// every control shown; the pace at which changes are told, and the
// notification that says a discrete event.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "app/Announce.h"
#include "app/ReadOut.h"
#include "app/StatusLine.h"
#include "app/Window.h"

using namespace Form1;

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void roles_data();
  void roles();
  void countersReadAsText();
  void loadingBarValue_data();
  void loadingBarValue();
  void hiddenControlsAreOutOfReach();
  void shownControlsAreNamedAndDescribed();
  void textChangesToldAtAPace();
  void announcedAsANotification();
  void whereaboutsInWords_data();
  void whereaboutsInWords();

 private:
  std::unique_ptr<Window> w;
};

namespace {

QAccessibleInterface* Of(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

// Everything below `parent` in the tree that is shown, as a reader walks it.
void CollectShown(QAccessibleInterface* parent, std::vector<QAccessibleInterface*>& shown) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QAccessibleInterface* child = parent->child(i);
    if (child == nullptr || child->state().invisible) continue;
    shown.push_back(child);
    CollectShown(child, shown);
  }
}

// The events that reach assistive technology, as the bridge would get them.
struct Told {
  QAccessible::Event type;
  QObject* object;
  QString removed, inserted;
};
std::vector<Told> ToldEvents;

void Record(QAccessibleEvent* event) {
  Told told{event->type(), event->object(), {}, {}};
  if (event->type() == QAccessible::TextUpdated) {
    const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
    told.removed = update->textRemoved();
    told.inserted = update->textInserted();
  }
  ToldEvents.push_back(told);
}

std::vector<Told> ToldOf(const QObject* object) {
  std::vector<Told> of;
  for (const Told& told : ToldEvents)
    if (told.object == object) of.push_back(told);
  return of;
}

}  // namespace

void AccessibilityTest::initTestCase() {
  // In place of the bridge before the window is made, as a screen reader
  // already listening would be.
  QAccessible::installUpdateHandler(Record);
  // Qt tells nothing while no reader listens (support/accessibility_bus.sh).
  QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's accessibility is off: no accessibility bus", 10000);
  w = std::make_unique<Window>(Window::Timers::Held);
  // Where start-up puts the GL surface's container: a child of the view.
  (new QWidget(w->Pic1))->setGeometry(w->Pic1->rect());
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void AccessibilityTest::roles_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("role");
  QTest::addColumn<int>("children");  // -1: whatever Qt gives
  QTest::newRow("the window is a frame") << "Form1" << int(QAccessible::Window) << -1;
  QTest::newRow("the view is a canvas, the GL surface not inside it") << "Pic1" << int(QAccessible::Canvas) << 0;
  QTest::newRow("the loading bar's outline is the bar") << "Shape1" << int(QAccessible::ProgressBar) << 0;
  QTest::newRow("a counter is text") << "Label2" << int(QAccessible::StaticText) << 0;
  QTest::newRow("a shown button is a button") << "Command1" << int(QAccessible::Button) << 0;
}

void AccessibilityTest::roles() {
  QFETCH(QString, control);
  QFETCH(int, role);
  QFETCH(int, children);
  QWidget* widget = control == w->objectName() ? w.get() : w->findChild<QWidget*>(control);
  QVERIFY(widget != nullptr);
  QAccessibleInterface* iface = Of(widget);
  QCOMPARE(int(iface->role()), role);
  if (children >= 0) QCOMPARE(iface->childCount(), children);
}

void AccessibilityTest::countersReadAsText() {
  w->Label2->setText(QStringLiteral("37"));
  QAccessibleTextInterface* text = Of(w->Label2)->textInterface();
  QVERIFY(text != nullptr);
  QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("37"));
  QCOMPARE(Of(w->Label2)->text(QAccessible::Name), QStringLiteral("Frames per second"));
}

void AccessibilityTest::loadingBarValue_data() {
  QTest::addColumn<float>("twips");
  QTest::addColumn<double>("percent");
  QTest::newRow("empty") << 0.0f << 0.0;
  QTest::newRow("half") << 8175.0f / 2 << 50.0;
  QTest::newRow("the last row of the build") << 8175.0f / 1947 * 1946 << 100.0;
  QTest::newRow("full") << 8175.0f << 100.0;
}

void AccessibilityTest::loadingBarValue() {
  QFETCH(float, twips);
  QFETCH(double, percent);
  w->SetShape2Width(twips);
  QAccessibleValueInterface* value = Of(w->Shape1)->valueInterface();
  QVERIFY(value != nullptr);
  const double shown = value->currentValue().toDouble();
  QVERIFY2(qAbs(shown - percent) < 0.5, qPrintable(QString::number(shown)));
  QCOMPARE(value->maximumValue().toDouble(), 100.0);
}

void AccessibilityTest::hiddenControlsAreOutOfReach() {
  QAccessibleInterface* window = Of(w.get());
  QStringList reachable;
  for (int i = 0; i < window->childCount(); ++i) {
    QCOMPARE(window->indexOfChild(window->child(i)), i);
    reachable << window->child(i)->object()->objectName();
  }
  for (const char* name : {"Texpic", "Text11", "Text12", "Command3", "Shape2"})
    QVERIFY2(!reachable.contains(QLatin1String(name)), name);
  QVERIFY(reachable.contains(QStringLiteral("Pic1")) && reachable.contains(QStringLiteral("Shape1")));

  // Even asked for directly, "move0" can be neither pressed nor focused.
  QAccessibleInterface* move0 = Of(w->Command3);
  QVERIFY(move0->actionInterface()->actionNames().isEmpty());
  QVERIFY(!move0->state().focusable);
  QSignalSpy clicked(w->Command3, &QPushButton::clicked);
  move0->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(clicked.count(), 0);
  QVERIFY(Of(w->Command1)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The captions repeat one another ("X", "Fog"), and so would their names
// unless each is named after what it labels.
void AccessibilityTest::shownControlsAreNamedAndDescribed() {
  QVERIFY(!Of(w.get())->text(QAccessible::Description).isEmpty());
  std::vector<QAccessibleInterface*> shown;
  CollectShown(Of(w.get()), shown);
  QStringList names;
  for (QAccessibleInterface* control : shown) {
    const QString id = control->object()->objectName();
    const QString name = control->text(QAccessible::Name).simplified();
    QVERIFY2(!name.isEmpty(), qPrintable(id + " has no name"));
    QVERIFY2(!names.contains(name, Qt::CaseInsensitive), qPrintable(id + " shares its name " + name));
    names << name;
    QVERIFY2(!control->text(QAccessible::Description).trimmed().isEmpty(), qPrintable(id + " has no description"));
  }
  QVERIFY(names.contains(QStringLiteral("Xangle (Pitch)")));  // inside a frame, named after its box
}

// A read-out and the status line changed on every frame are told one
// change each, from what was told to what they show, once the interval is
// over: no text events in between and no caret moves at all.
void AccessibilityTest::textChangesToldAtAPace() {
  QLineEdit* box = w->Text8;
  QLabel* line = w->StatusLine;
  for (int round = 0; round < 2; ++round) {
    SetReadOut(box, QStringLiteral("start"));
    ShowStatus(QStringLiteral("line start"));
    QTest::qWait(1000 / ToldChangesPerSecond * 2);
    ToldEvents.clear();
    for (int frame = 0; frame < 30; ++frame) {
      SetReadOut(box, QString::number(frame));
      ShowStatus(QStringLiteral("line %1").arg(frame));
    }
    QVERIFY(ToldOf(box).empty());
    QVERIFY(ToldOf(line).empty());
    QTRY_VERIFY(!ToldOf(box).empty() && !ToldOf(line).empty());
    QTest::qWait(1000 / ToldChangesPerSecond * 2);
    for (const auto& [control, before, after] :
         {std::tuple<QObject*, QString, QString>{box, QStringLiteral("start"), QStringLiteral("29")},
          {line, QStringLiteral("line start"), QStringLiteral("line 29")}}) {
      const std::vector<Told> told = ToldOf(control);
      std::vector<Told> texts;
      for (const Told& event : told) {
        QVERIFY2(event.type != QAccessible::TextCaretMoved, "a caret move was told");
        if (event.type == QAccessible::TextUpdated) texts.push_back(event);
      }
      QCOMPARE(texts.size(), std::size_t{1});
      QCOMPARE(texts[0].removed, before);
      QCOMPARE(texts[0].inserted, after);
    }
  }
}

// Said at once, by a notification that shows with the words as its name,
// out of the tree a reader walks.
void AccessibilityTest::announcedAsANotification() {
  ToldEvents.clear();
  Announce(QStringLiteral("Picture saved: view.png"));
  std::vector<Told> shown;
  for (const Told& told : ToldEvents)
    if (told.type == QAccessible::ObjectShow) shown.push_back(told);
  QCOMPARE(shown.size(), std::size_t{1});
  QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(shown[0].object);
  QCOMPARE(notification->role(), QAccessible::Notification);
  QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("Picture saved: view.png"));
  std::vector<QAccessibleInterface*> reachable;
  CollectShown(Of(w.get()), reachable);
  for (QAccessibleInterface* control : reachable) QVERIFY(control->object() != shown[0].object);
}

void AccessibilityTest::whereaboutsInWords_data() {
  QTest::addColumn<float>("x");
  QTest::addColumn<float>("z");
  QTest::addColumn<float>("y");  // the eye's stored y: negated
  QTest::addColumn<float>("angleY");
  QTest::addColumn<int>("ground");  // every sample, 20 to a world unit
  QTest::addColumn<QString>("words");
  QTest::newRow("the centre over flat ground, heading west")
      << 0.0f << 0.0f << -100.0f << -90.0f << 0
      << QStringLiteral("Map position 600, 600, height 100, 100 above the ground, heading 270 degrees");
  QTest::newRow("off the centre over raised ground, past a whole turn")
      << 900.0f << -1800.0f << -50.0f << 450.0f << 400
      << QStringLiteral("Map position 590, 620, height 50, 30 above the ground, heading 90 degrees");
}

// Over a landscape with no place on the earth, W says the map position as
// its read-outs show it, the heights, and the heading in whole degrees.
void AccessibilityTest::whereaboutsInWords() {
  QFETCH(float, x);
  QFETCH(float, z);
  QFETCH(float, y);
  QFETCH(float, angleY);
  QFETCH(int, ground);
  QFETCH(QString, words);
  Terrain::HeightGrid heights;
  std::fill(heights.samples.begin(), heights.samples.end(), static_cast<std::int16_t>(ground));
  Motor::ObjState viewer{};
  viewer.x = x;
  viewer.z = z;
  viewer.y = y;
  viewer.angleY = angleY;
  QCOMPARE(WhereaboutsInWords(viewer, heights), words);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  AccessibilityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
