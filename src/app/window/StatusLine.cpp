// StatusLine.cpp - the status line's text, fitted to its room, and the change announced.
#include "app/StatusLine.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>

#include "app/Whereabouts.h"
#include "app/Window.h"
#include "engine/Relief.h"

namespace Form1 {
namespace {

// The text as `line` shows it: whole where its rows hold it, broken between
// words as the line breaks it; else cut short in the middle to one row,
// which keeps a path's start and its file's name.
QString Fitted(const QLabel& line, const QString& text) {
  const QRect room = line.contentsRect();
  const QFontMetrics metrics = line.fontMetrics();
  if (room.contains(metrics.boundingRect(room, Qt::TextWordWrap, text))) return text;
  return metrics.elidedText(text, Qt::ElideMiddle, room.width());
}

}  // namespace

void ShowStatus(const QString& text, const QString& detail) {
  QLabel* line = Form().StatusLine;
  const QString shown = Fitted(*line, text);
  QString told = detail;
  if (shown != text) told = detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
  line->setToolTip(told);
  line->setAccessibleDescription(told);
  const QString before = line->text();
  if (before == shown) return;
  line->setText(shown);
  line->setVisible(!shown.isEmpty());  // an empty line is not there at all
  // The line has a name of its own ("Status"), so Qt announces nothing when
  // its text changes: a screen reader hears the new text from this event.
  QAccessibleTextUpdateEvent changed(line, 0, before, shown);
  QAccessible::updateAccessibility(&changed);
}

namespace {
QString LastWhereabouts;
QString LastFlight;  // the flight's part of it

// What the line has no room for after an exaggeration's message.
const QString ExaggerationKeys = QStringLiteral(
    "The heights as imported, stretched about the area's lowest ground: E a step higher, Shift+E a step lower");

// The exaggeration of imported data drawn, after the whereabouts.
QString WithExaggeration(const QString& whereabouts) {
  const Motor::Scene* scene = Form().state.scene.get();
  if (whereabouts.isEmpty() || scene == nullptr || !Motor::CanExaggerate(*scene)) return whereabouts;
  return whereabouts + QStringLiteral(" | ") + ExaggerationText(scene->exaggeration);
}

// The whereabouts, the exaggeration, then the flight's part; empty without a place on the earth.
QString WhereaboutsLine(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights, const QString& flight) {
  const QString where = WithExaggeration(WhereaboutsText(viewer, heights));
  if (where.isEmpty() || flight.isEmpty()) return where;
  return where + QStringLiteral(" | ") + flight;
}

}  // namespace

void ShowWhereabouts(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights, const QString& flight) {
  LastFlight = flight;
  const QString text = WhereaboutsLine(viewer, heights, flight);
  if (text.isEmpty()) return;  // no place on the earth: no line
  if (text == LastWhereabouts) return;
  LastWhereabouts = text;
  // The line has room for the system's code alone; its whole name is the
  // line's tool tip and, for a screen reader, its description.
  ShowStatus(text, WhereaboutsSystem());
}

void ForgetWhereaboutsShown() { LastWhereabouts.clear(); }

QString ExaggerationText(double factor) { return QStringLiteral("x") + QString::number(factor); }

void AnnounceExaggeration(const Motor::ObjState& viewer, const Motor::Scene& scene) {
  // The whereabouts over the new heights count as shown, so the message
  // stays until the eye's place changes, as any message does.
  LastWhereabouts = WhereaboutsLine(viewer, scene.heights, LastFlight);
  ShowStatus(QStringLiteral("Vertical exaggeration ") + ExaggerationText(scene.exaggeration), ExaggerationKeys);
}

void RefuseExaggeration(double factor, double kept) {
  ShowStatus(QStringLiteral("Vertical exaggeration %1 would not fit these heights; they stay at %2")
                 .arg(ExaggerationText(factor), ExaggerationText(kept)),
             ExaggerationKeys);
}

}  // namespace Form1
