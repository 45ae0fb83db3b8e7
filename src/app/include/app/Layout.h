// Layout.h - the panel's controls at their places, in their initial states.
#pragma once

namespace Form1 {

class Window;

// Makes every control of the panel (all but the view, which the window makes
// first) as the member of `w` of its name, and connects the few that raise an
// event to their handlers.
void BuildControls(Window& w);

// The tab order of the controls that can take the focus, the view first.
void SetTabOrder(Window& w);

}  // namespace Form1
