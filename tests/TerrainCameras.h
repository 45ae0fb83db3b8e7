// TerrainCameras.h - views of the default data that the culling proof and the
// frame benchmarks share: where the viewer stands, where it looks, the view's
// size, the light and the fog.
#pragma once

#include <cstdint>
#include <vector>

#include "GLTestView.h"
#include "base/ObjectTable.h"
#include "engine/AreaFit.h"

namespace test {

struct TerrainCamera {
  const char* name;
  float pitch, heading;                              // degrees: positive pitch looks down, heading 90 looks east (+x)
  float eyeX, eyeY, eyeZ;                            // the eye in world units (the object table holds it negated)
  int width = 553, height = 417;                     // the view, the projection kept from start-up as "+" does
  int lightX = 15000, lightY = 1000, lightZ = 1000;  // the light-position bars
  int fogStart = 10, fogEnd = 30000;                 // the fog bars (60 a world unit)
};

// The eye of the start view; the map runs from -923 to 923 in x and z.
constexpr float StartHeight = 172, Edge = 900;

inline const std::vector<TerrainCamera>& TerrainCameras() {
  static const std::vector<TerrainCamera> cameras = {
      {"start", 0, 0, 0, StartHeight, 0},
      {"down", 90, 0, 0, StartHeight, 0},
      {"north edge in", 15, 180, 0, StartHeight, -Edge},
      {"north edge out", 15, 0, 0, StartHeight, -Edge},
      {"south edge in", 15, 0, 0, StartHeight, Edge},
      {"south edge out", 15, 180, 0, StartHeight, Edge},
      {"west edge in", 15, 90, -Edge, StartHeight, 0},
      {"west edge out", 15, 270, -Edge, StartHeight, 0},
      {"east edge in", 15, 270, Edge, StartHeight, 0},
      {"east edge out", 15, 90, Edge, StartHeight, 0},
      {"corner", 10, 135, -Edge, StartHeight, -Edge},
      {"whole map", 90, 0, 0, 3000, 0},
      {"start 664x500", 0, 0, 0, StartHeight, 0, 664, 500},
      {"start 797x600", 0, 0, 0, StartHeight, 0, 797, 600},
      {"moved light", 10, 30, 0, StartHeight, 0, 553, 417, 26000, 6000, 22000},
      {"near fog", 10, 0, 0, StartHeight, 0, 553, 417, 15000, 1000, 1000, 600, 6000},
  };
  return cameras;
}

// Sizes the view's window and viewport, and sets the viewer and the bars.
inline void ApplyCamera(GLTestView& view, const TerrainCamera& c) {
  view.window.Resize(c.width, c.height);
  std::int32_t height = c.height;
  view.viewport.Resize(c.width, height);
  Motor::ObjState& v = view.flight.Obj[0];
  v.x = -c.eyeX;
  v.y = -c.eyeY;
  v.z = -c.eyeZ;
  v.angleX = c.pitch;
  v.angleY = c.heading;
  v.angleZ = 0;
  view.light = {static_cast<std::int16_t>(c.lightX), static_cast<std::int16_t>(c.lightY),
                static_cast<std::int16_t>(c.lightZ)};
  // The default landscape has no fit: the fog lies where the bars say.
  view.controls.fog = Motor::FogOver(static_cast<std::int16_t>(c.fogStart), static_cast<std::int16_t>(c.fogEnd),
                                     std::nullopt, v);
}

}  // namespace test
