// Accessibility.cpp - how a control is named and described for assistive
// technology, and the few interfaces that replace Qt's own.
#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/MapView.h"
#include "app/Window.h"

namespace Form1::Accessibility {

namespace {

// The loading bar is drawn as two shapes: the outline, which stands for the
// whole bar, and the fill inside it, which is only its value.
const QString BarOutline = QStringLiteral("Shape1");
const QString BarFill = QStringLiteral("Shape2");
const QString StatusLineName = QStringLiteral("StatusLine");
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
// and a named label (a frame counter) would then never be read at all. The
// status line is a status bar, read the same way.
class LabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  // Asked when read, once the label has its name (not when it is made).
  QAccessible::Role role() const override {
    return widget()->objectName() == StatusLineName ? QAccessible::StatusBar : QAccessible::StaticText;
  }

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

// The map: a picture whose description ends with where the eye is, found
// when it is asked for, so a flight sends no event for it.
class MapInterface : public QAccessibleWidget {
 public:
  explicit MapInterface(MapView* map) : QAccessibleWidget(map, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    if (t != QAccessible::Description) return own;
    const QString place = static_cast<const MapView*>(widget())->PlaceText();
    return place.isEmpty() ? own : own + QStringLiteral(". You are at ") + place;
  }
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
  if (auto* map = dynamic_cast<MapView*>(widget)) return new MapInterface(map);
  if (auto* button = qobject_cast<QPushButton*>(widget)) return new ButtonInterface(button);
  if (auto* label = qobject_cast<QLabel*>(widget)) return new LabelInterface(label);
  if (widget->objectName() == BarOutline) return new LoadingBarInterface(widget);
  return nullptr;
}

}  // namespace

void Install() { QAccessible::installFactory(WindowInterfaces); }

void Describe(QWidget* control, const char* name, const char* description, QLabel* caption) {
  if (name != nullptr) control->setAccessibleName(QString::fromUtf8(name));
  control->setAccessibleDescription(QString::fromUtf8(description));
  if (caption == nullptr) return;
  const QString labelled = control->accessibleName();
  caption->setBuddy(control);
  caption->setAccessibleName(caption->text().simplified() + QStringLiteral(" (") + labelled + QLatin1Char(')'));
  caption->setAccessibleDescription(QStringLiteral("the caption of ") + labelled);
}

}  // namespace Form1::Accessibility
