// Accessibility.cpp - the window's names and descriptions for assistive
// technology, and the few interfaces that replace Qt's own.
#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Window.h"

namespace Form1::Accessibility {

namespace {

// The loading bar is drawn as two shapes: the outline, which stands for the
// whole bar, and the fill inside it, which is only its value.
const QString BarOutline = QStringLiteral("Shape1");
const QString BarFill = QStringLiteral("Shape2");
constexpr double FullBar = 100.0;  // percent

// The window: a frame (Qt makes a plain top-level widget a filler), whose
// children are the controls that are shown. Hidden controls, and the loading
// bar's fill, are left out of the tree altogether.
class WindowInterface : public QAccessibleWidget {
 public:
  explicit WindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

  int childCount() const override { return static_cast<int>(Children().size()); }

  QAccessibleInterface* child(int index) const override {
    const std::vector<QWidget*> children = Children();
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(children[static_cast<std::size_t>(index)]);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    const std::vector<QWidget*> children = Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i] == child->object()) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  std::vector<QWidget*> Children() const {
    std::vector<QWidget*> children;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child == nullptr || child->isWindow() || !child->isVisibleTo(widget())) continue;
      if (child->objectName() == BarFill) continue;
      children.push_back(child);
    }
    return children;
  }
};

// The view: a canvas with nothing inside it that a reader could visit (the GL
// surface over it is only where the picture is drawn).
class ViewInterface : public QAccessibleWidget {
 public:
  explicit ViewInterface(QWidget* view) : QAccessibleWidget(view, QAccessible::Canvas) {}

  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A push button that can be pressed through assistive technology only while
// it is shown and enabled: the hidden "move0" would otherwise reset the
// viewer on request.
class ButtonInterface : public QAccessibleWidget {
 public:
  explicit ButtonInterface(QPushButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) text = Button()->text().remove(QLatin1Char('&'));
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = Button()->isDown();
    if (!Usable()) {
      state.invisible = !Button()->isVisible();
      state.disabled = true;
      state.focusable = false;
    }
    return state;
  }

  QStringList actionNames() const override {
    if (!Usable()) return {};
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!Usable()) return;
    if (action == pressAction()) {
      Button()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPushButton* Button() const { return static_cast<QPushButton*>(widget()); }
  bool Usable() const { return Button()->isVisible() && Button()->isEnabled(); }
};

// The loading bar's outline, read as a progress bar whose value is how much
// of it the fill covers.
class LoadingBarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit LoadingBarInterface(QWidget* outline) : QAccessibleWidget(outline, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(std::lround(Percent())) + QLatin1Char('%');
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return Percent(); }
  void setCurrentValue(const QVariant&) override {}  // only the terrain build moves it
  QVariant maximumValue() const override { return FullBar; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 0.0; }

 private:
  double Percent() const {
    const QWidget* fill = widget()->parentWidget()->findChild<QWidget*>(BarFill, Qt::FindDirectChildrenOnly);
    if (fill == nullptr || widget()->width() <= 0) return 0.0;
    return std::min(FullBar, FullBar * fill->width() / widget()->width());
  }
};

// A label whose caption can be read as text: Qt gives a label only a name,
// and a named label (a frame counter) would then never be read at all.
class LabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if ((t == QAccessible::Name && text.isEmpty()) || t == QAccessible::Value) text = Caption();
    return text;
  }

  // What it labels is labelled by it.
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    auto relations = QAccessibleWidget::relations(match);
    QWidget* buddy = Label()->buddy();
    if ((match & QAccessible::Labelled) && buddy != nullptr)
      relations.append({QAccessible::queryAccessibleInterface(buddy), QAccessible::Labelled});
    return relations;
  }

  // The text, read-only: no caret, no selection.
  QString text(int start, int end) const override { return Caption().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Caption().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  int selectionCount() const override { return 0; }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(widget()); }
  QString Caption() const { return Label()->text(); }
};

// Qt asks for a control's interface as soon as the control announces a
// change, which a button or a label does inside its own constructor, before
// it has its name: so the controls are told apart by their type. The
// loading bar's outline, a plain frame, announces nothing until it is placed.
QAccessibleInterface* WindowInterfaces(const QString&, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (dynamic_cast<Window*>(widget) != nullptr) return new WindowInterface(widget);
  if (dynamic_cast<Window*>(widget->window()) == nullptr) return nullptr;
  if (dynamic_cast<ViewWidget*>(widget) != nullptr) return new ViewInterface(widget);
  if (auto* button = qobject_cast<QPushButton*>(widget)) return new ButtonInterface(button);
  if (auto* label = qobject_cast<QLabel*>(widget)) return new LabelInterface(label);
  if (widget->objectName() == BarOutline) return new LoadingBarInterface(widget);
  return nullptr;
}

struct Described {
  QWidget* control;
  const char* name;  // nullptr: the control's own caption names it
  const char* description;
  QLabel* caption = nullptr;  // the label beside it, if any
};

void Describe(const Described& d) {
  if (d.name != nullptr) d.control->setAccessibleName(QString::fromUtf8(d.name));
  d.control->setAccessibleDescription(QString::fromUtf8(d.description));
  if (d.caption == nullptr) return;
  // The captions repeat one another ("X", "Fog"): each is named with what it labels.
  const QString labelled = d.control->accessibleName();
  d.caption->setBuddy(d.control);
  d.caption->setAccessibleName(d.caption->text().simplified() + QStringLiteral(" (") + labelled + QLatin1Char(')'));
  d.caption->setAccessibleDescription(QStringLiteral("the caption of ") + labelled);
}

}  // namespace

void Install() { QAccessible::installFactory(WindowInterfaces); }

void DescribeControls(Window& w) {
  const char* const fixed = "a fixed setting of the view, shown greyed: ";
  const std::string on = std::string(fixed) + "on";
  const std::string off = std::string(fixed) + "off";
  const char* const unused = "not in use: it always shows the same";

  const Described controls[] = {
      {&w, nullptr, "terrain viewer: the view on the right, the control panel on the left"},
      {w.Pic1, "Terrain view",
       "the landscape from the eye. Click it to steer: Up and Down arrows move forward and "
       "back, Left and Right step sideways, Page Up and Page Down rise and sink, keypad 8, 2, "
       "4 and 6 move north, south, west and east, right Shift makes it all five times faster; "
       "the pointer's offset from the view's centre sets the heading and the pitch"},

      {w.Frame2, "Position and settings", "the eye's angles and position, and the view's settings"},
      {w.Text1, "Pitch", "degrees; positive looks down", w.Label3},
      {w.Text2, "Heading", "degrees", w.Label4},
      {w.Text3, "Height", "stored height: the eye's height negated, world units", w.Label5},
      {w.Text4, "Position Z", "stored z: the eye's z negated, world units", w.Label6},
      {w.Text5, "Position X", "stored x: the eye's x negated, world units", w.Label9},
      {w.Label7, "X (under Position X)", "a caption that the Position X box covers"},
      {w.Text6, "Position Y", "stored height again, as Height: the eye's height negated, world units", w.Label8},
      {w.Text16, "Light angle", "radians; the arcsine of the light's x / z offset; 9999999 where undefined"},
      {w.Check12, nullptr, "keeps the eye 98 units above the ground found at the map position"},
      {w.Check1, nullptr, on.c_str()},
      {w.Check2, nullptr, on.c_str()},
      {w.Check3, nullptr, on.c_str()},
      {w.Check4, nullptr, on.c_str()},
      {w.Check5, nullptr, on.c_str()},
      {w.Check6, nullptr, off.c_str()},
      {w.Check7, nullptr, on.c_str()},
      {w.Check8, nullptr, on.c_str()},
      {w.Check9, nullptr, on.c_str()},
      {w.Check10, nullptr, on.c_str()},
      {w.Check11, "Ambient Light switch", on.c_str()},
      {w.Check13, nullptr, on.c_str()},
      {w.Text7, "Unused height box", unused, w.Label10},

      {w.Frame1, "Frame rate and zoom", "the frame counters and the buttons that size the view"},
      {w.Label1, "Frames this second", "frames drawn so far in the running second"},
      {w.Label2, "Frames per second", "frames drawn in the last whole second: the frame rate"},
      {w.Command1, "Enlarge view",
       "makes the view 1.2 times larger, growing right and down, while it fits on the screen"},
      {w.Command2, "Shrink view", "makes the view 1.2 times smaller"},

      {w.HScroll4, "Time of day setting",
       "greyed; the time of day the clock starts from: 0 to 1000 for 0 to 24 hours, 500 is noon"},
      {w.Text15, "Time of day", "hours; starts at noon and keeps counting past 24"},

      {w.Frame3, "Lighting and fog", "the light's colours and position, and the fog's range"},
      {w.HScroll7, "Diffuse light", "the light's brightness: 0 to 1000, dark to full", w.Label13},
      {w.HScroll8, "Ambient light", "the light's ambient brightness: 0 to 1000, dark to full", w.Label14},
      {w.HScroll9, "Specular light", "the light's highlight colour: 0 to 1000; the ground reflects none of it",
       w.Label15},
      {w.HScroll10, "Emissive glow", "a reddish glow of the ground itself: 0 to 1000, none to full", w.Label16},
      {w.Label17, "Light position X Y Z", "the caption of the three light position bars below it"},
      {w.HScroll1, "Light position X",
       "the light's offset from you along the map's x axis: the value less 15000, world units"},
      {w.HScroll2, "Light position Y", "the light's height above you: the value plus 200, world units"},
      {w.HScroll3, "Light position Z",
       "the light's offset from you along the map's z axis: the value less 15000, world units"},
      {w.HScroll5, "Fog start", "where the fog begins, in 1/60 world units", w.Label18},
      {w.HScroll6, "Fog end", "where the fog is complete, in 1/60 world units", w.Label20},

      {w.Label19, "Instructions",
       "in Hungarian: click the picture, turn with the mouse, move with the cursor keys, down "
       "and up with Page Up and Page Down"},
      {w.Shape1, "Terrain loading", "fills while the terrain mesh is built; full once it is ready"},
      {w.Label11, "X (map caption)", "a fixed caption above the map position boxes"},
      {w.Label12, "Y (map caption)", "a fixed caption above the map position boxes"},
      {w.Text10, "Unused yellow box", unused},
      {w.Text14, "Unused box Text14", unused},
      {w.Text13, "Unused box Text13", unused},
      {w.Text8, "Map X", "the map position: 600 less X / 90, on a coarse map where one step is 90 world units"},
      {w.Text9, "Map Z", "the map position: 600 less Z / 90, on a coarse map where one step is 90 world units"},
  };
  for (const Described& d : controls) Describe(d);
}

}  // namespace Form1::Accessibility
