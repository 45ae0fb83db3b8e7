// GLTestWindow.h - a shown GL window with a context of the viewer's own pixel
// format, for tests under Xvfb. The test makes the context current itself, as
// the window does for the view.
#pragma once

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QWindow>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gl/OGL1.h"

namespace test {

// The view's size at start-up.
constexpr int ViewWidth = 553, ViewHeight = 417;

// A shown window with a compatibility-profile context of the viewer's own
// pixel format (GLView::FormatFor for what start-up asks: 24-bit colour, no
// alpha, a 32-bit depth buffer, no stencil, double-buffered), so both get
// the same buffers.
class GLTestWindow {
 public:
  QWindow window;
  std::unique_ptr<QOpenGLContext> context;

  explicit GLTestWindow(int width = ViewWidth, int height = ViewHeight) {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setAlphaBufferSize(0);
    f.setDepthBufferSize(32);
    f.setStencilBufferSize(0);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setSwapInterval(0);
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(f);
    Resize(width, height);
    window.show();
    while (!window.isExposed()) QGuiApplication::processEvents();
  }
  ~GLTestWindow() { DropContext(); }
  GLTestWindow(const GLTestWindow&) = delete;
  GLTestWindow& operator=(const GLTestWindow&) = delete;

  // A new context, current on the window, in place of any before it (and of
  // everything that one held); what it can do.
  OGL1::ViewCaps MakeContextCurrent() {
    DropContext();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(window.format());
    if (!context->create() || !context->makeCurrent(&window)) return {};
    // A window's GL viewport starts out covering it; Mesa's starts at its own
    // idea of the size, so the platform layer sets it on the first binding.
    glViewport(0, 0, window.width(), window.height());
    return OGL1::QueryViewCaps();
  }
  void DropContext() {
    if (!context) return;
    context->doneCurrent();
    context.reset();
  }
  void MakeCurrentAgain() { context->makeCurrent(&window); }

  // Shows the back buffer and takes the context back, as the view does.
  void Present() {
    context->swapBuffers(&window);
    context->makeCurrent(&window);
  }

  // Sizes the window and waits until it is shown at that size.
  void Resize(int width, int height) {
    if (window.width() == width && window.height() == height) return;
    window.resize(width, height);
    while (window.isVisible() && (window.width() != width || window.height() != height || !window.isExposed()))
      QGuiApplication::processEvents();
  }

  // RGB, bottom row first, from the back buffer.
  static std::vector<std::uint8_t> ReadPixels(int w = ViewWidth, int h = ViewHeight) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
  }
  // The back buffer at the viewport's size.
  static std::vector<std::uint8_t> ReadViewport() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return ReadPixels(viewport[2], viewport[3]);
  }
};

}  // namespace test
