// Announce.cpp - one notification for discrete events, and the window's text
// changes held back to a pace a screen reader can follow.
#include "app/Announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <map>

namespace Form1 {
namespace {

constexpr std::chrono::milliseconds ToldInterval{1000 / ToldChangesPerSecond};

// A screen reader speaks a notification as it shows, even while another
// control has the focus (a text change there it would drop). It stays
// hidden: only its showing is told, so nothing is drawn and it is not in
// the window's tree for a reader to visit.
class Announcer : public QWidget {
 public:
  explicit Announcer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    hide();
  }
};

QPointer<Announcer> TheAnnouncer;

// What a control's text changes have been held back, and what assistive
// technology was last told it shows.
struct HeldBack {
  QPointer<QObject> control;
  QString told;
  bool text = false;         // its text changed
  bool name = false;         // a label without a name of its own is named by its text
  bool description = false;  // the status line's description follows its text
};

std::map<QObject*, HeldBack> Held;
bool TellingScheduled = false;
QAccessible::UpdateHandler Passed = nullptr;  // what takes the events told (Qt's bridge when none)
bool Telling = false;

void Pass(QAccessibleEvent* event) {
  const QAccessible::UpdateHandler paced = QAccessible::installUpdateHandler(Passed);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(paced);
}

QString TextNow(QObject* control) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  QAccessibleTextInterface* text = face != nullptr ? face->textInterface() : nullptr;
  return text != nullptr ? text->text(0, text->characterCount()) : QString();
}

// What a control's text was before `event`, a change of its text.
QString TextBefore(QAccessibleEvent* event) {
  switch (event->type()) {
    case QAccessible::TextUpdated: return static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved();
    case QAccessible::TextRemoved: return static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
    default: return {};  // a box inserts only into an empty text
  }
}

void TellHeldBack() {
  TellingScheduled = false;
  std::map<QObject*, HeldBack> held;
  held.swap(Held);
  Telling = true;
  for (auto& [object, change] : held) {
    if (change.control.isNull()) continue;
    if (change.text) {
      const QString now = TextNow(object);
      if (now != change.told) {
        QAccessibleTextUpdateEvent changed(object, 0, change.told, now);
        Pass(&changed);
      }
    }
    for (const auto& [due, type] : {std::pair{change.name, QAccessible::NameChanged},
                                    std::pair{change.description, QAccessible::DescriptionChanged}}) {
      if (!due) continue;
      QAccessibleEvent changed(object, type);
      Pass(&changed);
    }
  }
  Telling = false;
}

bool Paced(const QAccessibleEvent* event) {
  if (Telling) return false;
  QObject* object = event->object();
  if (object == nullptr || !object->isWidgetType()) return false;
  auto* control = static_cast<QWidget*>(object);
  if (TheAnnouncer.isNull() || control->isWindow() || control->window() != TheAnnouncer->window()) return false;
  const auto* box = qobject_cast<QLineEdit*>(control);
  if (box != nullptr && !box->isReadOnly() && control->hasFocus()) return false;
  switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged: return true;
    default: return false;
  }
}

void HoldBack(QAccessibleEvent* event) {
  QObject* object = event->object();
  auto [at, first] = Held.try_emplace(object);
  HeldBack& change = at->second;
  if (first || change.control.isNull()) change = HeldBack{object, {}};
  switch (event->type()) {
    case QAccessible::NameChanged: change.name = true; break;
    case QAccessible::DescriptionChanged: change.description = true; break;
    case QAccessible::TextCaretMoved: break;  // where the caret of a read-out is, is nothing to tell
    default:
      // A box moves its caret once its text is new already: what was told
      // comes with the first change of the text itself.
      if (!change.text) change.told = TextBefore(event);
      change.text = true;
  }
  if (TellingScheduled) return;
  TellingScheduled = true;
  QTimer::singleShot(ToldInterval, qApp, TellHeldBack);
}

void PacedUpdate(QAccessibleEvent* event) {
  if (Paced(event)) {
    HoldBack(event);
  } else {
    Pass(event);
  }
}

QAccessibleInterface* AnnouncerInterfaces(const QString&, QObject* object) {
  if (auto* announcer = dynamic_cast<Announcer*>(object))
    return new QAccessibleWidget(announcer, QAccessible::Notification);
  return nullptr;
}

}  // namespace

void PaceAccessibility(QWidget* window) {
  static const bool installed = [] {
    QAccessible::installFactory(AnnouncerInterfaces);
    Passed = QAccessible::installUpdateHandler(PacedUpdate);
    return true;
  }();
  (void)installed;
  TheAnnouncer = new Announcer(window);
}

void Announce(const QString& text) {
  if (TheAnnouncer.isNull()) return;
  // Told at once: the name first, so that a reader reads the new one when
  // the notification shows.
  Telling = true;
  TheAnnouncer->setAccessibleName(text);
  Telling = false;
  QAccessibleEvent shown(TheAnnouncer.data(), QAccessible::ObjectShow);
  Pass(&shown);
}

}  // namespace Form1
