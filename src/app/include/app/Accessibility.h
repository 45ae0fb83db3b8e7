// Accessibility.h - what assistive technology (a screen reader, through the
// desktop's accessibility bus) is told about the window: a name and a
// description for every control, and the interfaces where Qt's own would
// mislead: the window as a frame, the view as a canvas without the GL
// surface inside it, the loading bar as one progress bar, controls that are
// hidden kept out of the tree, and buttons that can be pressed only while
// they are shown. No GL.
#pragma once

namespace Form1 {

class Window;

namespace Accessibility {

// Puts the window's interfaces in place of Qt's. Call it before the window's
// controls are made: Qt keeps the first interface it makes for a control.
void Install();

// Names and describes every control of the window, once they all exist.
void DescribeControls(Window& window);

}  // namespace Accessibility
}  // namespace Form1
