// Frame.cpp - one frame: camera, light, fog, the layers in their fixed order;
// and the step every frame takes, drawn or not, which keeps the read-out and
// counters going.
#include <GL/gl.h>

#include <limits>

#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "math3d/ArcSin.h"

namespace OGL1 {

namespace {

// The next value of a 14-frame counter: 0..13, then round again.
std::int16_t Phase(std::int16_t& counter) {
  if (counter == 14) counter = 0;
  return counter;
}

// Each layer starts from the state above and gives back whatever it changed:
// the twenty attribute groups of GL 1.1. The header's GL_ALL_ATTRIB_BITS is
// 0xFFFFFFFF, which would save the later multisample group as well.
constexpr GLbitfield LayerAttribGroups = 0xFFFFF;

// The sky layer, about the origin of the model-view matrix. A sky about the
// eye writes no depth, so everything drawn after it covers it.
void DrawSkyLayer(const SceneLists& scene) {
  glPushAttrib(LayerAttribGroups);
  if (scene.skyAroundEye) {
    glDepthMask(GL_FALSE);
    // The horizon, in the eye's own place under the rotations alone.
    const GLdouble above[4] = {0.0, 1.0, 0.0, 0.0};
    glClipPlane(GL_CLIP_PLANE0, above);
    glEnable(GL_CLIP_PLANE0);
  }
  // A frame before any scene is built has no sky: GL refuses list 0.
  if (scene.skyList != 0) glCallList(scene.skyList);
  glCallList(SkyExtraList);
  glPopAttrib();
}

}  // namespace

SteppedFrame StepFrame(FrameCounters& counters, const LightBars& bars) {
  const LightOffset light = {static_cast<std::int16_t>(bars.x - 15000), static_cast<std::int16_t>(bars.y + 200),
                             static_cast<std::int16_t>(bars.z - 15000)};
  // x / z is undefined for z = 0: that shows as the arcsine's error value.
  const float quotient = light.z != 0 ? static_cast<float>(light.x) / static_cast<float>(light.z)
                                      : std::numeric_limits<float>::infinity();
  std::int16_t* phase = counters.AnimPhase;
  const SteppedFrame stepped = {{light, Phase(phase[0]), Phase(phase[1])}, Motor::ArcSin(quotient)};
  ++phase[0];
  ++phase[1];
  return stepped;
}

FrameStats DrawFrame(const FrameInput& in, const SceneLists& scene, const CullOptions& cull) {
  const Motor::ObjState& v = in.viewer;
  const FrameStep& step = in.step;
  const FrameControls& controls = in.controls;

  const float beyond = scene.skyAroundEye ? scene.groundBeyond : 0.0f;
  glClearColor(beyond, beyond, beyond, 0.0f);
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

  // Neither the light's colours nor the fog depend on the model-view matrix.
  ApplyLighting(controls.lighting);
  SetFogRange(controls.fog.start, controls.fog.end);
  if (scene.skyAroundEye) DrawSkyLayer(scene);
  glTranslatef(v.x, v.y, v.z);
  if (!scene.skyAroundEye) DrawSkyLayer(scene);

  glPushAttrib(LayerAttribGroups);
  FrameStats stats;
  if (controls.texture) stats = DrawTerrainLayer(scene, cull);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  if (controls.multiTexture) glCallList(MultiTextureList);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  glCallList(GroundExtraList);
  glPopAttrib();

  glPushAttrib(LayerAttribGroups);
  glBindTexture(GL_TEXTURE_2D,
                static_cast<GLuint>(scene.TexSlot[static_cast<std::size_t>(AnimatedTextureSlot + step.texturePhase)]));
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

  return stats;
}

}  // namespace OGL1
