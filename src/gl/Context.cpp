// Context.cpp - what the view's context can do, the viewport and the projection.
#include <GL/gl.h>
#include <GL/glu.h>

#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"

namespace OGL1 {

bool CompilingList() {
  GLint list = 0;
  glGetIntegerv(GL_LIST_INDEX, &list);
  return list != 0;
}

ViewCaps QueryViewCaps() {
  ViewCaps caps;
  caps.fences = ContextHasFences();
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);  // queries: never recorded into a list being compiled
  caps.maxViewport = {dims[0], dims[1]};
  GLint texture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  caps.maxTexture = texture;
  return caps;
}

void Viewport::Resize(std::int32_t width, std::int32_t& height) {
  if (height == 0) height = 1;
  if (CompilingList()) {
    held_ = true;
    width_ = width;
    height_ = height;
    return;
  }
  glViewport(0, 0, width, height);
}

void Viewport::ApplyHeld() {
  if (!held_) return;
  held_ = false;
  glViewport(0, 0, width_, height_);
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

}  // namespace OGL1
