// OGL1.h - the GL layer: viewport and projection, fog and light, the frame,
// textures.
//
// Every procedure here issues GL calls and expects the view's context to be
// current on the calling thread (the window makes it, and may hand it to a
// thread that draws the later frames), except StepFrame. Nothing here holds
// state of the run: what a frame draws and reads is handed to it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/ObjectTable.h"
#include "gl/TerrainChunks.h"

namespace OGL1 {

// --- the context, the viewport and the projection ---

struct ViewportSize {
  std::int32_t width = 0, height = 0;
};

// What the view's context can do, asked once when it is made, so that any
// thread may read the answers later.
struct ViewCaps {
  bool fences = false;          // fence objects (OpenGL 3.2, or GL_ARB_sync)
  ViewportSize maxViewport;     // GL_MAX_VIEWPORT_DIMS, in device pixels
  std::int32_t maxTexture = 0;  // GL_MAX_TEXTURE_SIZE
};
ViewCaps QueryViewCaps();

// Whether a display list is being compiled: GL commands issued now would be
// recorded into it instead of acting.
bool CompilingList();

// The view's viewport. A change that arrives while a display list is being
// compiled would be recorded into the list instead of acting: it waits for
// ApplyHeld.
class Viewport {
 public:
  // Sets the viewport to the view's size; a height of 0 becomes 1 in the
  // caller's variable.
  void Resize(std::int32_t width, std::int32_t& height);
  void ApplyHeld();

 private:
  bool held_ = false;
  std::int32_t width_ = 0, height_ = 0;
};

// Loads the perspective projection, then selects the model-view matrix and
// loads the identity. A height of 0 becomes 1 in the caller's variable.
void SetPerspective(double fovY, std::int32_t width, std::int32_t& height, double zNear, double zFar);

// --- fog, light and material ---

// The lighting bars' values: light 0's diffuse, ambient and specular grey
// and the material's emission, each in thousandths.
struct LightingBars {
  std::int16_t diffuse = 0, ambient = 0, specular = 0, emission = 0;
};

void SetFogColor(float red, float green, float blue);
void SetFogRange(float start, float end);
void ApplyLighting(const LightingBars& bars);

// --- the frame ---

// Display lists of the layers, called in this order whether or not they hold
// anything, so a list compiled later into a free number draws at its place.
// Only the terrain and the sky are ever compiled: the first scene of a
// context into 1 and 3, a later one into numbers of its own (SceneLists).
enum LayerList : unsigned {
  TerrainList = 1,
  MultiTextureList = 2,
  SkyList = 3,
  OverlayList = 11,
  SkyExtraList = 13,
  GroundExtraList = 15,
  AnimatedList = 21,
  DriftList = 22,
};

// Two 16-bit counters, each used 0..13 then round again (layers 5 and 6).
struct FrameCounters {
  std::int16_t AnimPhase[2] = {0, 0};
};

// Light 0's offset from the viewer along the world axes, from the three
// light-position bars, in 16-bit arithmetic.
struct LightOffset {
  std::int16_t x, y, z;
};

// The light-position bars' values as they stand (offset by 15000, -200, 15000).
struct LightBars {
  std::int16_t x = 0, y = 0, z = 0;
};

// What one frame works from besides the viewer and the settings: the light's
// offset and the counter values it uses.
struct FrameStep {
  LightOffset light;
  std::int16_t texturePhase, driftPhase;
};

// What a frame does besides drawing, the same whether it is drawn or not:
// one step of both counters, and the light angle for its read-out (the
// arcsine of the light's x / z offset, the error value where that is
// undefined). No GL.
struct SteppedFrame {
  FrameStep step;
  float lightAngle;
};
SteppedFrame StepFrame(FrameCounters& counters, const LightBars& bars);

// Where the fog begins and where it is complete, in world units from the eye.
struct FogRange {
  float start = 0, end = 0;
};

// The settings a frame reads: the lighting bars, the fog and the layer switches.
struct FrameControls {
  LightingBars lighting;
  FogRange fog;
  bool texture = true;       // "Texture": the terrain layer
  bool multiTexture = true;  // "MultiTexture": the second terrain layer
};

// Everything one frame reads, a copy taken where the controls live.
struct FrameInput {
  Motor::ObjState viewer{};
  FrameStep step{};
  FrameControls controls;
};

// Draws one frame of `in` over `scene` into the back buffer; the caller
// presents it. Returns what the terrain layer did.
FrameStats DrawFrame(const FrameInput& in, const SceneLists& scene, const CullOptions& cull);

// --- textures ---

// The upload rules both texture loaders share: a new texture name into
// slot `slot` of `scene`, bound; linear filters, or mipmaps when `mipmap` is
// exactly 1; level 0 from `pixels` (the layout of Image::Picture). The texture is left
// bound. A slot outside 0..100 is refused before anything reaches GL: false,
// and `problem` says so. The caller has checked Image::TextureFits.
bool UploadTexture(SceneLists& scene, std::int16_t slot, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int16_t mipmap, std::string& problem);

}  // namespace OGL1
