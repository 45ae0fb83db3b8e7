// GLTestPanel.h - a FakePanel whose view is a real GL window, for tests under Xvfb.
#pragma once

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "FakePanel.h"
#include "base/HeightMap.h"
#include "base/ObjectTable.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace test {

// Every case begins from the state the program starts with: no context, no
// textures, no animation, the viewer, the clock and the ground all zero.
inline void ResetModuleState() {
  OGL1::GLhDC = OGL1::GLhRC = 0;
  std::fill(std::begin(OGL1::TexSlot), std::end(OGL1::TexSlot), 0);
  OGL1::AnimPhase[0] = OGL1::AnimPhase[1] = 0;
  std::fill(std::begin(Motor::Obj), std::end(Motor::Obj), Motor::ObjState{});
  Motor::KeysActive = 0;
  Motor::DayClock = 0.0f;
  std::fill(std::begin(Terrain::HeightMap), std::end(Terrain::HeightMap), std::int16_t{0});
}

// A shown 553 x 417 window with a compatibility-profile context of the
// viewer's own pixel format (GLView::FormatFor for what start-up asks: 24-bit
// colour, no alpha, a 32-bit depth buffer, no stencil, double-buffered), so
// both get the same buffers. Frames are read back at the moment they are
// presented, before the buffers swap.
class GLTestPanel : public FakePanel {
 public:
  QWindow window;
  std::unique_ptr<QOpenGLContext> context;
  int swaps = 0;
  bool captureOnSwap = false;
  std::vector<std::uint8_t> lastFrame;  // RGB, bottom row first
  bool failPixelFormat = false;
  bool viewportSet = false;

  GLTestPanel() {
    ResetModuleState();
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
    window.resize(553, 417);
    window.show();
    while (!window.isExposed()) QGuiApplication::processEvents();
  }
  ~GLTestPanel() override {
    if (context) context->doneCurrent();
  }

  Form1::Handle Pic1hDC() override { return reinterpret_cast<Form1::Handle>(&window); }
  int ChoosePixelFormat(Form1::Handle, const Form1::PixelFormatRequest&) override { return failPixelFormat ? 0 : 1; }
  bool SetPixelFormat(Form1::Handle, int, const Form1::PixelFormatRequest&) override { return true; }
  Form1::Handle CreateContext(Form1::Handle) override {
    context = std::make_unique<QOpenGLContext>();
    viewportSet = false;
    context->setFormat(window.format());
    if (!context->create()) return 0;
    return reinterpret_cast<Form1::Handle>(context.get());
  }
  bool MakeCurrent(Form1::Handle, Form1::Handle rc) override {
    if (rc == 0) {
      if (context) context->doneCurrent();
      return true;
    }
    if (QOpenGLContext::currentContext() == context.get() && viewportSet) return true;
    if (!context->makeCurrent(&window)) return false;
    // A window's GL viewport starts out covering it; Mesa's starts at its own
    // idea of the size, so the platform layer sets it on the first binding.
    if (!viewportSet) glViewport(0, 0, window.width(), window.height());
    viewportSet = true;
    return true;
  }
  void DeleteContext(Form1::Handle) override { context.reset(); }
  void SwapBuffers(Form1::Handle) override {
    ++swaps;
    if (captureOnSwap) lastFrame = ReadPixels();
    context->swapBuffers(&window);
    context->makeCurrent(&window);
  }

  // A context of the test's own, without going through start-up.
  void MakeContextCurrent() {
    CreateContext(0);
    MakeCurrent(0, 1);
  }

  static std::vector<std::uint8_t> ReadPixels(int w = 553, int h = 417) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
  }
};

#ifdef QUARVEL_DEFAULT_DATA
// Whether the build made the default data folder.
inline bool HaveDefaultData() {
  return std::filesystem::exists(std::filesystem::path(QUARVEL_DEFAULT_DATA) / "heightmap.raw");
}

// Start-up on the default data, run from the folder that holds it, as the viewer runs.
inline void StartUpOnDefaultData(GLTestPanel& panel) {
  const std::filesystem::path data = QUARVEL_DEFAULT_DATA;
  const std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(data.parent_path());
  panel.folder = data.parent_path().string();
  Motor::InitEngine();
  std::filesystem::current_path(oldCwd);
}
#endif

}  // namespace test
