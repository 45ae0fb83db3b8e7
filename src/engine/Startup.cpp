// Startup.cpp - the engine's one-time start-up, run by the first frame tick.
#include <GL/gl.h>

#include <cmath>

#include "base/Panel.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"

namespace Motor {

void StartView() {
  Form1::Panel& p = Form1::panel();

  // Time of day from the clock slider: 500 of 1000 is noon.
  DayClock = DayClockFromSlider(p.ScrollValue(Form1::DayClockBar));

  OGL1::CreateGLContext(p.Pic1hDC(), -1);

  // The projection is set once; later resizes change only the viewport.
  const std::int32_t width = static_cast<std::int32_t>(std::lrint(p.Pic1PixelWidth()));
  std::int32_t height = static_cast<std::int32_t>(std::lrint(p.Pic1PixelHeight()));
  OGL1::SetPerspective(55.0, width, height, 1.0, 32000.0);

  OGL1::ApplyLighting();

  Obj[0] = ViewerStart;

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

void InitEngine() {
  StartView();
  LoadScene();
}

}  // namespace Motor
