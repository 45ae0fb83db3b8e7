// RenderThread.cpp - the render thread: one frame at a time, handed over by
// the tick with a copy of everything it reads, drawn, shown, and the next
// tick queued.
#include "app/RenderThread.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>
#include <QWindow>

#include <GL/gl.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "app/GLView.h"

namespace Form1::RenderThread {

namespace {

// What the threads exchange, read and written under `lock`. One condition variable serves every
// kind of wait, so each waiter tests its own predicate and every change is announced with
// notify_all.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<FrameJob> job;  // handed over, not yet taken
  bool busy = false;            // a frame handed over and not yet shown
  bool showLast = false;
  bool stop = false;
  bool viewportChanged = false;
  std::int32_t viewportWidth = 0, viewportHeight = 0;
  // Points at the caller's own function, which stays alive because WithViewContext blocks until
  // taskDone.
  const std::function<void()>* task = nullptr;
  bool taskDone = false;
  QObject* target = nullptr;
  std::function<void()> next;
};

Shared S;
QThread* Thread = nullptr;
GLView* View = nullptr;
// Fixed before the thread starts, and read only there while it runs.
OGL1::Viewport* ViewViewport = nullptr;
Present ShowFrame;

// Entered and left with the lock held, but released around Resize. The flag is cleared first, so a
// size set meanwhile raises it again for the next pass. Only the latest size counts: 800x600
// followed by 1024x768 before a pass resizes once, to 1024x768.
void ApplyViewport(std::unique_lock<std::mutex>& held) {
  if (!S.viewportChanged) return;
  S.viewportChanged = false;
  std::int32_t width = S.viewportWidth, height = S.viewportHeight;
  held.unlock();
  ViewViewport->Resize(width, height);
  held.lock();
}

void ShowBlank() {
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
  View->Context()->swapBuffers(View->Surface());
}

void Loop(const std::optional<FrameJob>& first) {
  // The frame an expose shows again: its scene is the window's until a later
  // job's `before` has released it, and by then that job is the last.
  std::optional<FrameJob> last = first;
  // Showing a frame again must not repeat its callbacks, which belong to the one time it was
  // handed over.
  if (last) last->before = last->after = nullptr;
  std::unique_lock<std::mutex> held(S.lock);
  for (;;) {
    // A new viewport size is not a reason to wake: it is applied just before the next job, re-show
    // or task.
    S.changed.wait(held, [] { return S.stop || S.job || S.showLast || S.task != nullptr; });
    if (S.stop) break;
    ApplyViewport(held);
    if (S.job) {
      const FrameJob job = *S.job;
      S.job.reset();
      // The new frame also answers an expose that was still waiting.
      S.showLast = false;
      held.unlock();
      DrawJob(job, ShowFrame);
      last = job;
      last->before = last->after = nullptr;
      held.lock();
      S.busy = false;
      // Posted under the lock, so once Stop has cleared `next` no further tick can be queued. The
      // exchange empties it, so each tick is posted once, to run in the target's thread.
      if (S.next) QMetaObject::invokeMethod(S.target, std::exchange(S.next, nullptr), Qt::QueuedConnection);
      S.changed.notify_all();
      continue;
    }
    if (S.showLast) {
      S.showLast = false;  // an expose: the last frame again, exposed now
      held.unlock();
      if (last) {
        FrameJob again = *last;
        again.exposed = true;
        DrawJob(again, ShowFrame);
      } else {
        ShowBlank();
      }
      held.lock();
      S.busy = false;
      S.changed.notify_all();
      continue;
    }
    if (S.task != nullptr) {
      const std::function<void()>* task = S.task;
      held.unlock();
      (*task)();
      held.lock();
      S.task = nullptr;
      S.taskDone = true;
      S.changed.notify_all();
    }
  }
  held.unlock();
  // A QObject can only be moved away by the thread it lives in, so the context is released and
  // given back here, before this thread ends.
  QOpenGLContext* context = View->Context();
  context->doneCurrent();
  context->moveToThread(QCoreApplication::instance()->thread());
}

}  // namespace

bool Wanted() {
  // An unset variable reads as an empty string, which is not "0", so Qt's answer then decides.
  if (qEnvironmentVariable(SwitchVariable) == QLatin1String("0")) return false;
  return QOpenGLContext::supportsThreadedOpenGL();
}

bool Running() { return Thread != nullptr; }

// Runs in whichever thread calls it. A job without a scene draws nothing, but is still presented
// and has its callbacks run.
void DrawJob(const FrameJob& job, const Present& present) {
  if (job.before) job.before();
  if (job.scene != nullptr) OGL1::DrawFrame(job.input, *job.scene, job.cull);
  present(job.exposed);
  if (job.after) job.after();
}

bool Start(GLView& gl, OGL1::Viewport& viewport, Present present, const std::optional<FrameJob>& last) {
  if (Thread != nullptr) return true;
  QOpenGLContext* context = gl.Context();
  if (context == nullptr || gl.Surface() == nullptr) return false;
  View = &gl;
  ViewViewport = &viewport;
  ShowFrame = std::move(present);
  S.stop = false;
  S.busy = false;
  S.job.reset();
  S.showLast = false;
  bool made = false;
  bool answered = false;
  QThread* thread = QThread::create([&made, &answered, context, last] {
    // Start's own flags live only until it has its answer: the thread keeps
    // a copy, and touches neither once it has answered.
    const bool current = context->makeCurrent(View->Surface());
    {
      std::lock_guard<std::mutex> g(S.lock);
      made = current;
      answered = true;
      S.changed.notify_all();
    }
    if (current) {
      Loop(last);
    } else {
      context->moveToThread(QCoreApplication::instance()->thread());
    }
  });
  thread->setObjectName(QStringLiteral("render"));
  // The context must be current nowhere when it changes threads, and must belong to the new thread
  // before that thread makes it current.
  context->doneCurrent();
  context->moveToThread(thread);
  thread->start();
  {
    std::unique_lock<std::mutex> held(S.lock);
    S.changed.wait(held, [&answered] { return answered; });
  }
  if (!made) {
    // Once the thread has ended, the context is back with the application's thread and can be made
    // current here again.
    thread->wait();
    delete thread;
    context->makeCurrent(gl.Surface());
    return false;
  }
  Thread = thread;
  return true;
}

void Stop() {
  if (Thread == nullptr) return;
  {
    std::lock_guard<std::mutex> g(S.lock);
    S.stop = true;
    // A frame being drawn is still finished, but queues no tick after it.
    S.next = nullptr;
  }
  S.changed.notify_all();
  Thread->wait();
  delete Thread;
  Thread = nullptr;
  S.busy = false;
  S.job.reset();
}

void Hand(const FrameJob& job, QObject* target, std::function<void()> next) {
  {
    std::lock_guard<std::mutex> g(S.lock);
    // There is one slot: a second call before the job is taken replaces both the job and its next
    // tick.
    S.job = job;
    S.busy = true;
    S.target = target;
    S.next = std::move(next);
  }
  S.changed.notify_all();
}

void WaitForFrame() {
  if (Thread == nullptr) return;
  std::unique_lock<std::mutex> held(S.lock);
  S.changed.wait(held, [] { return !S.busy; });
}

bool WaitForFrameFor(std::chrono::milliseconds limit) {
  if (Thread == nullptr) return true;
  std::unique_lock<std::mutex> held(S.lock);
  // False means the limit passed with the frame still unfinished.
  return S.changed.wait_for(held, limit, [] { return !S.busy; });
}

void SetViewport(std::int32_t width, std::int32_t height) {
  {
    std::lock_guard<std::mutex> g(S.lock);
    S.viewportChanged = true;
    S.viewportWidth = width;
    S.viewportHeight = height;
  }
  S.changed.notify_all();
}

void ShowLastFrame() {
  {
    std::lock_guard<std::mutex> g(S.lock);
    // A frame already under way will be presented anyway, so no second showing is asked for.
    if (S.busy) return;
    S.showLast = true;
    // The re-show counts as a frame, so WaitForFrame waits for it too.
    S.busy = true;
  }
  S.changed.notify_all();
}

void WithViewContext(const std::function<void()>& work) {
  if (Thread == nullptr) {
    work();
    return;
  }
  std::unique_lock<std::mutex> held(S.lock);
  // Waits for the frame in progress and for another caller's task. Called from the render thread
  // itself, this would wait for ever, as only that thread clears them.
  S.changed.wait(held, [] { return !S.busy && S.task == nullptr; });
  S.task = &work;
  S.taskDone = false;
  S.changed.notify_all();
  S.changed.wait(held, [] { return S.taskDone; });
}

}  // namespace Form1::RenderThread
