// SkyDome.h - display list 3: the textured sphere around the viewer.
#pragma once

#include "gl/OGL1.h"

namespace Terrain {

constexpr unsigned SkyList = OGL1::SkyList;

// Compiles display list 3: the textured sphere of radius 1100 around the
// viewer, drawn with fog and face culling off.
void BuildSkyDome();

}  // namespace Terrain
