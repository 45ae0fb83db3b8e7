// GLView.h - the view's OpenGL surface: a native GL child window laid over
// Pic1, and the pixel-format, context and buffer-swap calls on it.
//
// Start-up draws on the window's thread; from then on the frames are drawn
// and presented on the render thread where there is one (RenderThread.h),
// with a real buffer swap. Handles given out are the surface window (the view's
// drawable) and the QOpenGLContext (the rendering context).
#pragma once

#include <QSurfaceFormat>
#include <QWindow>

#include "base/Panel.h"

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

  Handle DeviceContext();  // the surface, made on first use
  int ChoosePixelFormat(Handle dc, const PixelFormatRequest& request);
  bool SetPixelFormat(Handle dc, int format, const PixelFormatRequest& request);
  Handle CreateContext(Handle dc);
  bool MakeCurrent(Handle dc, Handle rc);
  void DeleteContext(Handle rc);
  void SwapBuffers(Handle dc);

  QOpenGLContext* Context() const { return context_; }
  QWindow* Surface() const;

  // Keeps the surface over the whole view.
  void FitToView();
  // What an expose between frames shows while the window's thread draws
  // them: nothing (black), never stale memory. Skipped while a display list
  // is being compiled. The render thread shows its last frame instead.
  void PresentBlank();

 private:
  static QSurfaceFormat FormatFor(const PixelFormatRequest& request);

  ViewWidget* view_;
  GLSurface* surface_ = nullptr;  // owned by its container
  QWidget* container_ = nullptr;  // a child of the view
  QSurfaceFormat format_;
  QOpenGLContext* context_ = nullptr;
  bool viewportSet_ = false;
};

}  // namespace Form1
