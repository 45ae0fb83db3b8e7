// GLView.h - the view's OpenGL surface: a native GL child window laid over
// Pic1, and the pixel-format, context and buffer-swap calls on it.
//
// Start-up draws on the window's thread; from then on the frames are drawn
// and presented on the render thread where there is one (RenderThread.h),
// with a real buffer swap. The context is of the view's own format: 24-bit
// colour, no alpha, a 32-bit depth buffer, no stencil, double-buffered,
// the compatibility profile (fixed function and display lists).
#pragma once

#include <QSurfaceFormat>
#include <QWindow>

#include <string>

class QOpenGLContext;

namespace Form1 {

class ViewWidget;

// The native window GL draws into. Mouse moves and clicks over it belong to
// Pic1, so they are handed to Pic1's handlers; a drag over it, to the window's.
class GLSurface : public QWindow {
 public:
  explicit GLSurface(ViewWidget* view);

 protected:
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;

 private:
  ViewWidget* view_;
};

class GLView {
 public:
  explicit GLView(ViewWidget* view);
  ~GLView();

  // Makes the surface over the view, a context of the view's format on it,
  // and makes that current here. False, and why in `why`, when this display
  // has no such format or the context cannot be made or made current.
  bool Create(std::string& why);
  // Makes the context current again on this thread (after a yield, the
  // toolkit may have used another); true once the render thread has it.
  bool MakeCurrent();
  // Releases the context: not current any more, then deleted.
  void Release();
  // Shows the back buffer, when `exposed`. On the thread the context is current on.
  void Swap(bool exposed);

  QOpenGLContext* Context() const { return context_; }
  QWindow* Surface() const;

  // Keeps the surface over the whole view.
  void FitToView();
  // What an expose between frames shows while the window's thread draws
  // them: nothing (black), never stale memory. Skipped while a display list
  // is being compiled. The render thread shows its last frame instead.
  void PresentBlank();
  // The format the view asks for.
  static QSurfaceFormat ViewFormat();

 private:
  ViewWidget* view_;
  GLSurface* surface_ = nullptr;  // owned by its container
  QWidget* container_ = nullptr;  // a child of the view
  QOpenGLContext* context_ = nullptr;
  bool viewportSet_ = false;
};

}  // namespace Form1
