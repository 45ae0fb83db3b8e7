// Context.cpp - the view's GL context, the viewport and the projection.
#include <GL/gl.h>
#include <GL/glu.h>

#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"

namespace OGL1 {

Handle GLhDC = 0;
Handle GLhRC = 0;

namespace {

// A resize that arrives while a display list is being compiled would be
// recorded into the list instead of acting; it waits here.
bool viewportHeld = false;
GLint heldWidth = 0, heldHeight = 0;

// The largest viewport, asked when the context is made: the context may be
// current on another thread later.
ViewportSize maxViewport;

[[noreturn]] void NoContext(const std::string& why) {
  Form1::panel().MessageBox("OpenGL window not created!", "Quarvel");
  Form1::panel().ReportError("OpenGL", why, false);
  Form1::EndProgram(1);
}

}  // namespace

bool CompilingList() {
  GLint list = 0;
  glGetIntegerv(GL_LIST_INDEX, &list);
  return list != 0;
}

Handle CreateGLContext(Handle dc, std::int16_t doubleBuffer) {
  GLhDC = dc;
  Form1::PixelFormatRequest request;
  request.flags = Form1::PFD_DRAW_TO_WINDOW | Form1::PFD_SUPPORT_OPENGL;
  if (doubleBuffer != 0) request.flags |= Form1::PFD_DOUBLEBUFFER;
  request.colorBits = 24;
  request.depthBits = 32;

  Form1::Panel& p = Form1::panel();
  const int format = p.ChoosePixelFormat(dc, request);
  if (format == 0) NoContext("no pixel format with 24-bit colour and a depth buffer for the view");
  p.SetPixelFormat(dc, format, request);
  GLhRC = p.CreateContext(dc);
  // Drawing on without a current context would show nothing and report
  // nothing, so these count as no context too.
  if (GLhRC == 0) NoContext("the GL context could not be created");
  if (!p.MakeCurrent(GLhDC, GLhRC)) NoContext("the GL context could not be made current on the view");
  ViewHasFences = ContextHasFences();  // asked once: the frame only reads the answer
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);  // a query: never recorded into a list being compiled
  maxViewport = {dims[0], dims[1]};
  return GLhRC;
}

void DeleteGLContext() {
  if (GLhRC == 0) return;  // closed before the first tick: nothing to release
  Form1::panel().MakeCurrent(0, 0);
  Form1::panel().DeleteContext(GLhRC);
  GLhRC = 0;
  ViewHasFences = false;
  maxViewport = {};
}

void ResizeViewport(std::int32_t width, std::int32_t& height) {
  if (height == 0) height = 1;
  if (GLhRC == 0) return;  // the first viewport comes with the context
  if (CompilingList()) {
    viewportHeld = true;
    heldWidth = width;
    heldHeight = height;
    return;
  }
  glViewport(0, 0, width, height);
}

void ApplyHeldViewport() {
  if (!viewportHeld) return;
  viewportHeld = false;
  glViewport(0, 0, heldWidth, heldHeight);
}

void SetPerspective(double fovY, std::int32_t width, std::int32_t& height, double zNear, double zFar) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (height == 0) height = 1;
  const double aspect = static_cast<double>(width) / static_cast<double>(height);
  gluPerspective(fovY, aspect, zNear, zFar);
  // Every later matrix call of the program acts on the model-view matrix.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void MakeViewCurrent() {
  if (GLhRC != 0) Form1::panel().MakeCurrent(GLhDC, GLhRC);
}

ViewportSize MaxViewportSize() { return GLhRC != 0 ? maxViewport : ViewportSize{}; }

}  // namespace OGL1
