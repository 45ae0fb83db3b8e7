// Frame.cpp - one frame: camera, light, fog, the layers in their fixed order;
// and a frame that is not drawn, which keeps the read-out and counters going.
#include <GL/gl.h>

#include <limits>

#include "base/ObjectTable.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "math3d/ArcSin.h"

namespace OGL1 {

std::int16_t AnimPhase[2] = {0, 0};

namespace {

// The next value of a 14-frame counter: 0..13, then round again.
std::int16_t Phase(std::int16_t& counter) {
  if (counter == 14) counter = 0;
  return counter;
}

LightOffset LightFromPanel(const Form1::Panel& p) {
  return {static_cast<std::int16_t>(p.ScrollValue(Form1::LightXBar) - 15000),
          static_cast<std::int16_t>(p.ScrollValue(Form1::LightYBar) + 200),
          static_cast<std::int16_t>(p.ScrollValue(Form1::LightZBar) - 15000)};
}

}  // namespace

FrameStep StepFrame() {
  Form1::Panel& p = Form1::panel();
  const LightOffset light = LightFromPanel(p);
  // x / z is undefined for z = 0: that shows as the arcsine's error value.
  const float quotient = light.z != 0 ? static_cast<float>(light.x) / static_cast<float>(light.z)
                                      : std::numeric_limits<float>::infinity();
  p.SetText16(Motor::ArcSin(quotient));

  const FrameStep step = {light, Phase(AnimPhase[0]), Phase(AnimPhase[1])};
  ++AnimPhase[0];
  ++AnimPhase[1];
  return step;
}

void DrawFrame(const Motor::ObjState& v, const FrameStep& step) {
  Form1::Panel& p = Form1::panel();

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
  const GLfloat position[4] = {static_cast<float>(step.light.x), static_cast<float>(step.light.y),
                               static_cast<float>(step.light.z), 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position);

  glTranslatef(v.x, v.y, v.z);
  ApplyLighting();
  SetFogRange(static_cast<float>(p.ScrollValue(Form1::FogStartBar)) / 60.0f,
              static_cast<float>(p.ScrollValue(Form1::FogEndBar)) / 60.0f);

  // Each layer starts from the state above and gives back whatever it changed:
  // the twenty attribute groups of GL 1.1. The header's GL_ALL_ATTRIB_BITS is
  // 0xFFFFFFFF, which would save the later multisample group as well.
  constexpr GLbitfield LayerAttribGroups = 0xFFFFF;
  glPushAttrib(LayerAttribGroups);
  glCallList(SkyList);
  glCallList(SkyExtraList);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  if (p.CheckValue(Form1::TextureCheck) == 1) DrawTerrainLayer();
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  if (p.CheckValue(Form1::MultiTextureCheck) == 1) glCallList(MultiTextureList);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  glCallList(GroundExtraList);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(TexSlot[AnimatedTextureSlot + step.texturePhase]));
  glCallList(AnimatedList);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  glPushMatrix();
  const float drift = static_cast<float>(step.driftPhase);
  glColor4f(0.5f, 0.5f, 0.5f, 0.05f);
  glTranslatef(drift / 5.0f, drift / 2.0f, 0.0f);
  glCallList(DriftList);
  glTranslatef(drift / 5.0f, drift, 0.0f);
  glCallList(DriftList);
  glPopMatrix();
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  glCallList(OverlayList);
  glPopAttrib();

  p.SwapBuffers(GLhDC);
}

void RenderFrame() {
  const FrameStep step = StepFrame();
  DrawFrame(Motor::Obj[0], step);
}

void SkipFrame() { StepFrame(); }

}  // namespace OGL1
