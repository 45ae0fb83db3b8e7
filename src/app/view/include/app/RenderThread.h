// RenderThread.h - the view's frames drawn on a thread of their own, so that
// input and accessibility requests never wait for a frame in progress.
//
// Start-up builds everything on the window's thread; after the first frame
// the context moves to the render thread for the rest of the run. Each tick
// then hands a frame over with a copy of everything it reads, taken on the
// window's thread: the render thread never touches a widget.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "gl/OGL1.h"

class QObject;

namespace Form1 {

class GLView;

namespace RenderThread {

// The environment variable that keeps the frames on the window's thread when "0".
inline constexpr char SwitchVariable[] = "QUARVEL_RENDER_THREAD";

// Whether the frames are to go to a render thread: unless switched off, and
// where the platform can draw with a context on another thread.
bool Wanted();
// Whether the render thread draws the frames now.
bool Running();

struct FrameJob;
// How a frame drawn on the render thread is shown there (Window::PresentFrame).
using Present = std::function<void(bool exposed)>;
// Releases the view's context here and makes it current on a new render
// thread, `last` (when there is one) the frame an expose shows until the
// thread has drawn its own; `viewport` is the view's, set there from then on.
// Returns false, the context current here as before, when it cannot.
bool Start(GLView& gl, OGL1::Viewport& viewport, Present present, const std::optional<FrameJob>& last);
// Ends the render thread after the frame in progress and gives the context
// back to the window's thread, not current. Nothing when none runs.
void Stop();

// Everything one frame reads, copied on the window's thread, and the scene
// it draws, which the window keeps until a later job's `before` releases it.
struct FrameJob {
  OGL1::FrameInput input;
  const OGL1::SceneLists* scene = nullptr;
  OGL1::CullOptions cull;
  bool exposed = false;  // whether the swap has a window to show on
  // Work on the scene's context between frames (a reload's steps, a scene
  // released): run once on the drawing thread, before the frame is drawn and
  // after it is shown. An expose's redraw of the frame runs neither.
  std::function<void()> before, after;
};
// Draws the job's frame where the context is current, its `before` and
// `after` around it, and shows it with `present`.
void DrawJob(const FrameJob& job, const Present& present);

// Hands the frame over; `next` (when set) is queued to `target`'s thread once
// the frame is shown. The render thread must be free (WaitForFrame).
void Hand(const FrameJob& job, QObject* target, std::function<void()> next);
// Returns once no frame is in progress; at once without a render thread.
void WaitForFrame();
// As WaitForFrame, for at most `limit`: false when a frame is still in progress then.
bool WaitForFrameFor(std::chrono::milliseconds limit);
// The viewport for the frames from the next one on, in device pixels.
void SetViewport(std::int32_t width, std::int32_t height);
// An expose between frames: the last frame drawn again and shown, or black
// before there is one; nothing when a frame is in progress (it will show).
// The redraw counts as a frame in progress until it is shown.
void ShowLastFrame();
// Runs `work` with the view's context current and waits for it: on the
// render thread while it runs, here otherwise.
void WithViewContext(const std::function<void()>& work);

}  // namespace RenderThread
}  // namespace Form1
