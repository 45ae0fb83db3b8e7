// SkyDome.h - the sky's list: the textured sphere around the viewer.
#pragma once

#include "gl/TerrainChunks.h"

namespace Terrain {

// Compiles the scene's sky list (scene.skyList): the sphere of radius 1100
// around the viewer, textured with the sky's slot, drawn with fog and face
// culling off. GL.
void BuildSkyDome(const OGL1::SceneLists& scene);

}  // namespace Terrain
