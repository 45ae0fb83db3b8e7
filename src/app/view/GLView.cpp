// GLView.cpp - the view's GL surface and context on Qt.
#include "app/GLView.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QThread>
#include <QWidget>

#include <GL/gl.h>

#include "app/RenderThread.h"
#include "app/ViewWidget.h"
#include "gl/OGL1.h"

#include <string>

namespace Form1 {

GLSurface::GLSurface(ViewWidget* view) : view_(view) {
  setSurfaceType(QSurface::OpenGLSurface);
  // A click would otherwise activate this native window: the window
  // container then takes the focus from every widget, and Tab goes nowhere.
  // The click is Pic1's, which takes the focus in the panel instead.
  setFlag(Qt::WindowDoesNotAcceptFocus);
  setCursor(Qt::CrossCursor);
}

void GLSurface::mouseMoveEvent(QMouseEvent* event) { view_->HandMouseMove(*event); }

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
    case QEvent::DragMove: view_->HandDragOver(static_cast<QDropEvent*>(event)); return true;
    case QEvent::Drop: view_->HandDrop(static_cast<QDropEvent*>(event)); return true;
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

QSurfaceFormat GLView::ViewFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);  // fixed function and display lists
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setAlphaBufferSize(0);
  f.setDepthBufferSize(32);
  f.setStencilBufferSize(0);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  f.setSwapInterval(0);  // the tick sets the pace, not the display's refresh
  return f;
}

namespace {

// Whether this display gives a context of the view's format at least 24-bit
// colour and a 24-bit depth buffer: the closest format it has is taken.
bool DisplayHasViewFormat() {
  QOpenGLContext probe;
  probe.setFormat(GLView::ViewFormat());
  if (!probe.create()) return false;
  const QSurfaceFormat got = probe.format();
  return got.redBufferSize() >= 8 && got.greenBufferSize() >= 8 && got.blueBufferSize() >= 8 &&
         got.depthBufferSize() >= 24;
}

}  // namespace

bool GLView::Create(std::string& why) {
  if (!DisplayHasViewFormat()) {
    why = "no pixel format with 24-bit colour and a depth buffer for the view";
    return false;
  }
  if (surface_ == nullptr) surface_ = new GLSurface(view_);
  surface_->setFormat(ViewFormat());
  container_ = QWidget::createWindowContainer(surface_, view_);
  container_->setFocusPolicy(Qt::NoFocus);
  container_->setFocusProxy(view_);
  FitToView();
  container_->show();
  surface_->create();
  auto* context = new QOpenGLContext;
  context->setFormat(ViewFormat());
  // Drawing on without a current context would show nothing and report
  // nothing, so these count as no context too.
  if (surface_->handle() == nullptr || !context->create()) {
    delete context;
    why = "the GL context could not be created";
    return false;
  }
  delete context_;
  context_ = context;
  viewportSet_ = false;
  if (!MakeCurrent()) {
    why = "the GL context could not be made current on the view";
    return false;
  }
  return true;
}

bool GLView::MakeCurrent() {
  if (context_ == nullptr || surface_ == nullptr) return false;
  // Once the render thread has it, the context stays current there.
  if (context_->thread() != QThread::currentThread()) return true;
  // Called after every yield of the terrain build: cheap when nothing changed.
  if (QOpenGLContext::currentContext() == context_ && context_->surface() == surface_ && viewportSet_) return true;
  if (!context_->makeCurrent(surface_)) return false;
  if (!viewportSet_) {
    // A context first bound to a window covers the whole of it.
    const qreal ratio = surface_->devicePixelRatio();
    glViewport(0, 0, static_cast<GLsizei>(surface_->width() * ratio), static_cast<GLsizei>(surface_->height() * ratio));
    viewportSet_ = true;
  }
  return true;
}

void GLView::Release() {
  if (context_ == nullptr) return;  // closed before the first tick: nothing to release
  if (context_->thread() == QThread::currentThread()) context_->doneCurrent();
  delete context_;
  context_ = nullptr;
}

QWindow* GLView::Surface() const { return surface_; }

void GLView::Swap(bool exposed) {
  if (context_ != nullptr && surface_ != nullptr && exposed) context_->swapBuffers(surface_);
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
