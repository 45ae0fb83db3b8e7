// Startup.cpp - the first part of start-up, once the view has its context.
#include <GL/gl.h>

#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace Motor {

void StartView(Flight& flight, const StartControls& controls) {
  // Time of day from the clock slider: 500 of 1000 is noon.
  flight.DayClock = DayClockFromSlider(controls.dayClockSlider);

  // The projection is set once; later resizes change only the viewport.
  std::int32_t height = controls.pixelHeight;
  OGL1::SetPerspective(FieldOfViewY, controls.pixelWidth, height, NearPlane, FarPlane);

  OGL1::ApplyLighting(controls.lighting);

  flight.Obj[0] = ViewerStart;

  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_DEPTH_TEST);

  // The colour stays for the run; the frame replaces the range from the fog bars.
  OGL1::SetFogColor(0.6f, 0.6f, 0.6f);
  OGL1::SetFogRange(1.0f, 8000.0f);
}

}  // namespace Motor
