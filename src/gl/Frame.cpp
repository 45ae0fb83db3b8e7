// Frame.cpp - one frame: camera, light, fog, the layers in their fixed order.
#include <GL/gl.h>

#include <limits>

#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace OGL1 {

std::int16_t AnimPhase[2] = {0, 0};

namespace {

// The next value of a 14-frame counter: 0..13, then round again.
std::int16_t Phase(std::int16_t& counter) {
  if (counter == 14) counter = 0;
  return counter;
}

}  // namespace

void RenderFrame() {
  const Form1::Panel& p = Form1::panel();
  const Motor::ObjState& v = Motor::Obj[0];

  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);

  glLoadIdentity();
  glRotatef(v.angleX, 1.0f, 0.0f, 0.0f);
  glRotatef(v.angleY, 0.0f, 1.0f, 0.0f);
  glRotatef(v.angleZ, 0.0f, 0.0f, 1.0f);

  // The light is placed under the rotations only, so it keeps its offset
  // from the viewer along the world axes wherever the viewer goes.
  const std::int16_t lx = static_cast<std::int16_t>(p.ScrollValue(1) - 15000);
  const std::int16_t ly = static_cast<std::int16_t>(p.ScrollValue(2) + 200);
  const std::int16_t lz = static_cast<std::int16_t>(p.ScrollValue(3) - 15000);
  const GLfloat light[4] = {static_cast<float>(lx), static_cast<float>(ly), static_cast<float>(lz), 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);

  // x / z is undefined for z = 0: that shows as the arcsine's error value.
  const float quotient = lz != 0 ? light[0] / light[2] : std::numeric_limits<float>::infinity();
  Form1::panel().SetText16(Motor::ArcSin(quotient));

  glTranslatef(v.x, v.y, v.z);
  ApplyLighting();
  SetFogRange(static_cast<float>(p.ScrollValue(5)) / 60.0f, static_cast<float>(p.ScrollValue(6)) / 60.0f);

  // Each layer starts from the state above and gives back whatever it changed.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glCallList(SkyList);
  glCallList(SkyExtraList);
  glPopAttrib();

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  if (p.CheckValue(1) == 1) glCallList(TerrainList);
  glPopAttrib();

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  if (p.CheckValue(8) == 1) glCallList(MultiTextureList);
  glPopAttrib();

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glCallList(GroundExtraList);
  glPopAttrib();

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(TexSlot[20 + Phase(AnimPhase[0])]));
  ++AnimPhase[0];
  glCallList(AnimatedList);
  glPopAttrib();

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushMatrix();
  const float phase = static_cast<float>(Phase(AnimPhase[1]));
  glColor4f(0.5f, 0.5f, 0.5f, 0.05f);
  glTranslatef(phase / 5.0f, phase / 2.0f, 0.0f);
  glCallList(DriftList);
  glTranslatef(phase / 5.0f, phase, 0.0f);
  glCallList(DriftList);
  glPopMatrix();
  glPopAttrib();
  ++AnimPhase[1];

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glCallList(OverlayList);
  glPopAttrib();

  Form1::panel().SwapBuffers(GLhDC);
}

}  // namespace OGL1
