// RenderThread.h - the view's frames drawn on a thread of their own, so that
// input and accessibility requests never wait for a frame in progress.
//
// Start-up builds everything on the window's thread; after the first frame
// the context moves to the render thread for the rest of the run. Each tick
// then hands a frame over with a copy of everything it reads, taken on the
// window's thread: the render thread never touches a widget.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/ObjectTable.h"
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
// Releases the view's context here and makes it current on a new render
// thread, `last` (when there is one) the frame an expose shows until the
// thread has drawn its own. Returns false, the context current here as
// before, when it cannot.
bool Start(GLView& gl, const std::optional<FrameJob>& last);
// Ends the render thread after the frame in progress and gives the context
// back to the window's thread, not current. Nothing when none runs.
void Stop();

// Everything one frame reads, copied on the window's thread.
struct FrameJob {
  Motor::ObjState viewer{};
  OGL1::FrameStep step{};
  std::array<std::int16_t, 11> bars{};   // ScrollValue by number, 1..10
  std::array<std::int16_t, 14> boxes{};  // CheckValue by number, 1..13
  bool exposed = false;                  // whether the swap has a window to show on
};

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
void ShowLastFrame();
// On the render thread, while it draws: whether the frame's swap has a
// window to show on, as taken on the window's thread. Nullopt elsewhere.
std::optional<bool> FrameExposed();
// Runs `work` with the view's context current and waits for it: on the
// render thread while it runs, here otherwise.
void WithViewContext(const std::function<void()>& work);

}  // namespace RenderThread
}  // namespace Form1
