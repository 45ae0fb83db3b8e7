// GoToPlace.h - Ctrl+G: the eye taken to a place the user types, at its
// present height.
#pragma once

#include <QString>

namespace Form1 {

class Window;

// Moves the eye to the place `text` names: latitude and longitude or map
// coordinates over placed data, the map position over the default
// landscape. Returns why not when it does not (the area's bounds for a
// place outside it); empty when the eye moved.
QString GoToText(Window& w, const QString& text);

// Asks for a place and goes there; a refusal is shown in a box and the
// question asked again with the text typed, until a place is gone to or
// the question is cancelled.
void AskGoTo(Window& w);

}  // namespace Form1
