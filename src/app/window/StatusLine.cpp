// StatusLine.cpp - the status line's text, fitted to its room, and the change announced.
#include "app/StatusLine.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>

#include <cmath>

#include "app/Announce.h"
#include "app/NumberText.h"
#include "app/Whereabouts.h"
#include "app/Window.h"
#include "engine/Relief.h"
#include "math3d/Math3D.h"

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

QString WhereaboutsInWords(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights) {
  QString words = WhereaboutsText(viewer, heights);
  if (!words.isEmpty()) {
    return words.replace(QStringLiteral(" | "), QStringLiteral(", ")).replace(QChar(0xb0), QStringLiteral(" degrees"));
  }
  // The map position as its read-outs show it, and the ground there as Fix
  // height finds it; heights grow downwards in the eye's place.
  const float mapX = MapPosition(viewer.x), mapZ = MapPosition(viewer.z);
  const float ground = Math3D::GroundHeight(heights, mapX, mapZ);
  constexpr double FullTurn = 360;
  const double heading = std::fmod(std::fmod(viewer.angleY, FullTurn) + FullTurn, FullTurn);
  return QStringLiteral("Map position %1, %2, height %3, %4 above the ground, heading %5 degrees")
      .arg(NumberText(mapX), NumberText(mapZ), NumberText(-viewer.y), NumberText(ground - viewer.y))
      .arg(std::lround(heading) % static_cast<long>(FullTurn));
}

QString ExaggerationText(double factor) { return QStringLiteral("x") + QString::number(factor); }

void AnnounceExaggeration(const Motor::ObjState& viewer, const Motor::Scene& scene) {
  // The whereabouts over the new heights count as shown, so the message
  // stays until the eye's place changes, as any message does.
  LastWhereabouts = WhereaboutsLine(viewer, scene.heights, LastFlight);
  const QString told = QStringLiteral("Vertical exaggeration ") + ExaggerationText(scene.exaggeration);
  ShowStatus(told, ExaggerationKeys);
  Announce(told);
}

void RefuseExaggeration(double factor, double kept) {
  const QString told = QStringLiteral("Vertical exaggeration %1 would not fit these heights; they stay at %2")
                           .arg(ExaggerationText(factor), ExaggerationText(kept));
  ShowStatus(told, ExaggerationKeys);
  Announce(told);
}

}  // namespace Form1
