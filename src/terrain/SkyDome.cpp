// SkyDome.cpp - the sky's list: the textured sphere around the viewer.
#include <GL/gl.h>
#include <GL/glu.h>

#include "terrain/SkyDome.h"

namespace Terrain {

void BuildSkyDome(const OGL1::SceneLists& scene) {
  glNewList(scene.skyList, GL_COMPILE);
  // Drawn from inside and through the fog: the frame restores both afterwards.
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glPushMatrix();
  glRotatef(270.0f, 1.0f, 0.0f, 0.0f);  // the sphere's +z pole to the zenith
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(scene.TexSlot[OGL1::SkyTextureSlot]));
  if (GLUquadric* sphere = gluNewQuadric()) {  // only the commands it issues go into the list
    gluQuadricTexture(sphere, GL_TRUE);
    gluSphere(sphere, 1100.0, 16, 16);
    gluDeleteQuadric(sphere);
  }
  glPopMatrix();
  glEndList();
}

}  // namespace Terrain
