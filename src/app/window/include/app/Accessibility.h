// Accessibility.h - what assistive technology (a screen reader, through the
// desktop's accessibility bus) is told about the window: a name and a
// description for every control (the table of controls in Layout.cpp holds
// them), and the interfaces where Qt's own would mislead: the window as a
// frame, the view as a canvas without the GL surface inside it, the loading
// bar as one progress bar, controls that are hidden kept out of the tree, and
// buttons that can be pressed only while they are shown. No GL.
#pragma once

class QLabel;
class QWidget;

namespace Form1 {

class Window;

namespace Accessibility {

// Puts the window's interfaces in place of Qt's. Call it before the window's
// controls are made: Qt keeps the first interface it makes for a control.
void Install();

// Gives a control its name (UTF-8; nullptr keeps the one Qt gives it, its own
// caption) and its description. A caption beside it is made its label, and
// is named and described after it: the captions repeat one another ("X", "Fog").
void Describe(QWidget* control, const char* name, const char* description, QLabel* caption = nullptr);

}  // namespace Accessibility
}  // namespace Form1
