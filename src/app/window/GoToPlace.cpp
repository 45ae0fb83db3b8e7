// GoToPlace.cpp - the go-to question and the eye's move.
#include "app/GoToPlace.h"

#include "app/Announce.h"

#include <QInputDialog>
#include <QLineEdit>

#include <optional>

#include "app/GoTo.h"
#include "app/Platform.h"
#include "app/StatusLine.h"
#include "app/Whereabouts.h"
#include "app/Window.h"

namespace Form1 {
namespace {

// Placed data needs both a fit and a named coordinate system; with either lacking, the question
// and the reading of the answer fall back to map positions.
bool OverPlacedData(const Window& w) { return w.state.scene && w.state.scene->fit && !WhereaboutsSystem().isEmpty(); }

QString Question(const Window& w) {
  if (OverPlacedData(w)) {
    return QStringLiteral(
               "Latitude and longitude in degrees (\"46.5, 7.5\" or \"46.5 N 7.5 E\"), or map coordinates in %1 "
               "(easting, northing):")
        .arg(WhereaboutsSystem());
  }
  return QStringLiteral("Map position, the two numbers the boxes under the loading bar show (\"600, 600\"):");
}

}  // namespace

// An empty return means the eye has moved; other returns carry the reason for the refusal, and the
// eye is untouched.
QString GoToText(Window& w, const QString& text) {
  if (!w.state.scene) return QStringLiteral("No landscape is loaded yet");
  QString problem;
  const std::optional<TypedPlace> place = ParsePlace(text, problem);
  if (!place) return problem;
  // The same test words the question, so "600, 600" is taken as a map position just where the box
  // asked for one.
  const std::optional<EyeSpot> spot = OverPlacedData(w) ? PlacedSpot(*place, problem)
                                                        : MapPositionSpot(*place, problem);
  if (!spot) return problem;
  // The height stays; Fix height, when on, takes the eye to its own on the next frame.
  Motor::ObjState& eye = w.state.flight.Obj[0];
  // The spot is already in the eye's stored terms, so no sign is flipped here as Map_MoveTo does.
  eye.x = spot->x;
  eye.z = spot->z;
  const QString gone = QStringLiteral("Gone to %1").arg(text.simplified());
  ShowStatus(gone);
  Announce(gone);
  return {};
}

void AskGoTo(Window& w) {
  QString text;
  // Each refusal opens a new box holding the refused text, to be corrected; only cancelling or a
  // successful move ends the loop.
  for (;;) {
    QInputDialog dialog(&w);
    dialog.setObjectName(QStringLiteral("GoTo"));
    dialog.setWindowTitle(QStringLiteral("Go to a place"));
    dialog.setLabelText(Question(w));
    dialog.setTextValue(text);
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setAccessibleName(QStringLiteral("Place"));
    if (dialog.exec() != QDialog::Accepted) return;
    text = dialog.textValue();
    const QString refusal = GoToText(w, text);
    if (refusal.isEmpty()) return;
    Platform::MessageBox(refusal.toStdString(), "Go to a place");
  }
}

}  // namespace Form1
