// HeightMap.cpp - the heightmap's storage, for the whole run.
#include "base/HeightMap.h"

namespace Terrain {

std::int16_t HeightMap[MapSize * MapSize] = {};

}  // namespace Terrain
