// Layout.h - the window's controls at their places, in their initial states,
// and what assistive technology is told of each.
#pragma once

namespace Form1 {

class Window;

// The loading bar's full width, in twips (Shape1 in the table): an import
// fills it first, the mesh's build then again.
constexpr float LoadingBarTwips = 8175.0f;

// Makes every control of the window, the view first, as the member of `w` of
// its name, and connects the few that raise an event to their handlers.
void BuildControls(Window& w);

// The tab order of the controls that can take the focus, the view first.
void SetTabOrder(Window& w);

// Names and describes the window and every control it shows, once they all
// exist (a caption is named after the control it labels).
void DescribeControls(Window& w);

}  // namespace Form1
