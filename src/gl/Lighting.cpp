// Lighting.cpp - fog, light 0 and the material, from the lighting bars' values.
#include <GL/gl.h>

#include <array>

#include "gl/OGL1.h"

namespace OGL1 {

void SetFogColor(float red, float green, float blue) {
  const GLfloat colour[4] = {red, green, blue, 1.0f};
  glFogfv(GL_FOG_COLOR, colour);
}

void SetFogRange(float start, float end) {
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, start);
  glFogf(GL_FOG_END, end);
  glHint(GL_FOG_HINT, GL_NICEST);
}

void ApplyLighting(const LightingBars& bars) {
  auto grey = [](std::int16_t bar) {
    const float v = static_cast<float>(bar) / 1000.0f;
    return std::array<GLfloat, 4>{v, v, v, 1.0f};
  };
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float e = static_cast<float>(bars.emission);
  const GLfloat emission[4] = {e / 1000.0f, e / 2000.0f, e / 2000.0f, 1.0f};  // a reddish glow

  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // Colour material goes off while the material is set and on again after, as
  // at the first call, so that every frame starts from the same material:
  // while it is on, the diffuse colour set here would be ignored and the
  // material would keep the colour that the frame before left in it (a
  // layer's attribute restore gives back the current colour, not what colour
  // material copied from it).
  glDisable(GL_COLOR_MATERIAL);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);  // so the specular bar adds no highlight
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, grey(bars.diffuse).data());
  glLightfv(GL_LIGHT0, GL_AMBIENT, grey(bars.ambient).data());
  glLightfv(GL_LIGHT0, GL_SPECULAR, grey(bars.specular).data());
  // Ambient and diffuse follow the current colour (the default mode).
  glEnable(GL_COLOR_MATERIAL);
}

}  // namespace OGL1
