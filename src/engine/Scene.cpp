// Scene.cpp - the scene's resources, loaded once at the end of start-up.
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "terrain/BitmapReader.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace Motor {

void LoadScene() {
  // Each list binds its texture by the name its slot holds when the list is
  // compiled, so both textures come before both lists.
  OGL1::LoadPictureTexture(OGL1::GroundTextureSlot, "terrain/ba.jpg", 1);
  Terrain::LoadBitmapTexture(OGL1::SkyTextureSlot, "terrain/sky.bmp", 1);
  Terrain::BuildTerrain("terrain/heightmap.raw");
  Terrain::BuildSkyDome();
}

}  // namespace Motor
