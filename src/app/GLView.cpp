// GLView.cpp - the view's GL surface and context on Qt.
#include "app/GLView.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QThread>
#include <QWidget>

#include <GL/gl.h>

#include "RenderThread.h"
#include "app/Drop.h"
#include "app/Window.h"
#include "gl/OGL1.h"

namespace Form1 {

GLSurface::GLSurface(ViewWidget* view) : view_(view) {
  setSurfaceType(QSurface::OpenGLSurface);
  // A click would otherwise activate this native window: the window
  // container then takes the focus from every widget, and Tab goes nowhere.
  // The click is Pic1's, which takes the focus in the panel instead.
  setFlag(Qt::WindowDoesNotAcceptFocus);
  setCursor(Qt::CrossCursor);
}

void GLSurface::mouseMoveEvent(QMouseEvent* event) { ForwardMouseMove(*event); }

void GLSurface::mousePressEvent(QMouseEvent* event) {
  // As a click anywhere else in the window: the window takes the keyboard
  // (this surface never does), and the view the focus in it.
  view_->activateWindow();
  view_->setFocus(Qt::MouseFocusReason);
  event->accept();
}

// The drag-and-drop protocol delivers a drag over the view to this native
// window, not to the window it lies in (whose container hands this window
// the drags over the view as well): it is answered here as there.
bool GLSurface::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: DragOver(static_cast<QDropEvent*>(event)); return true;
    case QEvent::Drop: Dropped(static_cast<QDropEvent*>(event)); return true;
    default: return QWindow::event(event);
  }
}

void GLSurface::exposeEvent(QExposeEvent*) {
  if (!isExposed()) return;
  // The render thread shows its last frame again; before it runs, black.
  if (RenderThread::Running()) {
    RenderThread::ShowLastFrame();
  } else {
    view_->gl().PresentBlank();
  }
}

GLView::GLView(ViewWidget* view) : view_(view) {}

GLView::~GLView() { delete context_; }

QSurfaceFormat GLView::FormatFor(const PixelFormatRequest& request) {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);  // fixed function and display lists
  const int channel = request.colorBits / 3;
  f.setRedBufferSize(channel);
  f.setGreenBufferSize(channel);
  f.setBlueBufferSize(channel);
  f.setAlphaBufferSize(0);
  f.setDepthBufferSize(request.depthBits);
  f.setStencilBufferSize(0);
  f.setSwapBehavior((request.flags & PFD_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
  f.setSwapInterval(0);  // the tick sets the pace, not the display's refresh
  return f;
}

Handle GLView::DeviceContext() {
  if (surface_ == nullptr) surface_ = new GLSurface(view_);
  return reinterpret_cast<Handle>(surface_);
}

int GLView::ChoosePixelFormat(Handle, const PixelFormatRequest& request) {
  if (!(request.flags & PFD_SUPPORT_OPENGL) || !(request.flags & PFD_DRAW_TO_WINDOW)) return 0;
  // The closest format the system has: a context of it must come into being
  // with at least 24-bit colour and a 24-bit depth buffer.
  QOpenGLContext probe;
  probe.setFormat(FormatFor(request));
  if (!probe.create()) return 0;
  const QSurfaceFormat got = probe.format();
  if (got.redBufferSize() < 8 || got.greenBufferSize() < 8 || got.blueBufferSize() < 8 || got.depthBufferSize() < 24) {
    return 0;
  }
  format_ = FormatFor(request);
  return 1;
}

bool GLView::SetPixelFormat(Handle, int format, const PixelFormatRequest&) {
  if (format != 1 || surface_ == nullptr) return false;
  surface_->setFormat(format_);
  container_ = QWidget::createWindowContainer(surface_, view_);
  container_->setFocusPolicy(Qt::NoFocus);
  container_->setFocusProxy(view_);
  FitToView();
  container_->show();
  surface_->create();
  return surface_->handle() != nullptr;
}

Handle GLView::CreateContext(Handle) {
  auto* context = new QOpenGLContext;
  context->setFormat(format_);
  if (!context->create()) {
    delete context;
    return 0;
  }
  delete context_;
  context_ = context;
  viewportSet_ = false;
  return reinterpret_cast<Handle>(context_);
}

bool GLView::MakeCurrent(Handle, Handle rc) {
  if (rc == 0) {
    if (context_ != nullptr && context_->thread() == QThread::currentThread()) context_->doneCurrent();
    return true;
  }
  auto* context = reinterpret_cast<QOpenGLContext*>(rc);
  if (context != context_ || surface_ == nullptr) return false;
  // Once the render thread has it, the context stays current there.
  if (context->thread() != QThread::currentThread()) return true;
  // Called after every yield of the terrain build: cheap when nothing changed.
  if (QOpenGLContext::currentContext() == context && context->surface() == surface_ && viewportSet_) return true;
  if (!context->makeCurrent(surface_)) return false;
  if (!viewportSet_) {
    // A context first bound to a window covers the whole of it.
    const qreal ratio = surface_->devicePixelRatio();
    glViewport(0, 0, static_cast<GLsizei>(surface_->width() * ratio), static_cast<GLsizei>(surface_->height() * ratio));
    viewportSet_ = true;
  }
  return true;
}

void GLView::DeleteContext(Handle rc) {
  if (reinterpret_cast<QOpenGLContext*>(rc) != context_) return;
  delete context_;
  context_ = nullptr;
}

QWindow* GLView::Surface() const { return surface_; }

void GLView::SwapBuffers(Handle) {
  // A hidden or minimised view has nothing to show the frame on. The render
  // thread asks the state the tick took on the window's thread.
  if (context_ == nullptr || surface_ == nullptr) return;
  const std::optional<bool> handed = RenderThread::FrameExposed();
  if (handed.has_value() ? *handed : surface_->isExposed()) context_->swapBuffers(surface_);
}

void GLView::FitToView() {
  if (container_ != nullptr) container_->setGeometry(view_->rect());
}

void GLView::PresentBlank() {
  if (context_ == nullptr || !context_->makeCurrent(surface_)) return;
  if (OGL1::CompilingList()) return;  // anything issued now would go into the list
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
  context_->swapBuffers(surface_);
}

}  // namespace Form1
