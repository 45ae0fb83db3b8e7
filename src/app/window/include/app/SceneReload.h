// SceneReload.h - another landscape loaded in place of the one flown over,
// in the same window: its files read on a thread of their own, its build a
// step between two frames, then the two scenes swapped. The old scene flies
// on until the new one is whole, and stays when the new one cannot be read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Scene.h"

namespace Form1 {

class Window;

// Starts loading the data folder `folder`, opened from `path` (the folder
// itself, or the raster imported into it), which the window's title names
// once the new scene is in view: false, and nothing started, while another
// load is under way.
bool ReloadScene(Window& w, const std::string& folder, const std::string& path);
// Whether a load, or a rebuild at another exaggeration, is under way.
bool Reloading();
// Starts rebuilding the scene flown over at the next exaggeration up or
// down (engine/Relief.h), in place of any rebuild under way: the scene flies
// on until the new one is whole, which then takes its place where the eye
// is. False, and nothing started, for a scene that is not imported data,
// during a load, past either end, and for a step whose heights would not
// fit (the status line says so).
bool ExaggerateScene(Window& w, bool up);
// Gives up a load under way: its read is waited for, its build dropped
// (with the window and its context). When a window is made and ended.
void ForgetReload();
// On the tick, between the frame shown and the next: the work that goes
// with the next frame, on the thread that draws it. `before` (when set)
// releases a scene swapped out (and rebuilds given up); `after` takes a
// step of the build. When the build has become whole, it is swapped in
// here: a loaded scene puts the camera at its start view, a rebuilt one
// leaves it where it is.
void ReloadBetweenFrames(Window& w, std::function<void()>& before, std::function<void()>& after);

// What a load tells the user while it goes on: a box, or a line on standard
// error and a box.
void ShowNotices(const std::vector<Motor::LoadNotice>& notices);

// Tests watch a load: `read` hears the folder once it has been read, or
// the problem; `swapped` hears the new scene's folder once it is in view.
struct ReloadHooks {
  std::function<void(const std::string& folder, const Motor::LoadProblem* problem)> read;
  std::function<void(const std::string& folder)> swapped;
};
extern ReloadHooks TestReloadHooks;

}  // namespace Form1
