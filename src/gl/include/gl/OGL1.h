// OGL1.h - the GL layer: context, projection, fog and light, the frame, textures.
//
// Every procedure here issues GL calls and expects the view's context to be
// current on the calling thread (CreateGLContext makes it so on the window's
// thread; the window may hand it to a thread that draws the later frames),
// except the context calls themselves, StepFrame and MaxViewportSize.
#pragma once

#include <cstdint>
#include <string>

#include "base/ObjectTable.h"
#include "base/Panel.h"

namespace OGL1 {

using Form1::Handle;

// The view's drawable and the one rendering context; 0 until CreateGLContext.
extern Handle GLhDC;
extern Handle GLhRC;

// --- context, viewport and projection ---

// Binds a GL context to the view `dc` (double-buffered when the flag is
// nonzero) and makes it current. When none can be had: the message
// "OpenGL window not created!", then the program ends.
Handle CreateGLContext(Handle dc, std::int16_t doubleBuffer);
// Releases the context; does nothing when none was ever created.
void DeleteGLContext();
// Sets the viewport to the view's size; a height of 0 becomes 1 in the
// caller's variable. Before a context exists nothing reaches GL; while a
// display list is being compiled the change waits for ApplyHeldViewport.
void ResizeViewport(std::int32_t width, std::int32_t& height);
void ApplyHeldViewport();
// Loads the perspective projection, then selects the model-view matrix and
// loads the identity. A height of 0 becomes 1 in the caller's variable.
void SetPerspective(double fovY, std::int32_t width, std::int32_t& height, double zNear, double zFar);
// Makes the view's context current again (after a yield, the toolkit may
// have used another).
void MakeViewCurrent();
// The largest viewport this GL takes (GL_MAX_VIEWPORT_DIMS), in device
// pixels; 0 x 0 before a context exists. Asked once when the context is
// made, so any thread may ask.
struct ViewportSize {
  std::int32_t width = 0, height = 0;
};
ViewportSize MaxViewportSize();

// --- fog, light and material (read the lighting scroll bars at each call) ---

void SetFogColor(float red, float green, float blue);
void SetFogRange(float start, float end);
void ApplyLighting();

// --- the frame ---

// Display lists of the layers, called in this order whether or not they hold
// anything, so a list compiled later into a free number draws at its place.
// Only the terrain (1) and the sky (3) are ever compiled.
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

// Whether a display list is being compiled: GL commands issued now would be
// recorded into it instead of acting.
bool CompilingList();

// Two 16-bit counters, each used 0..13 then round again (layers 5 and 6).
extern std::int16_t AnimPhase[2];

// Light 0's offset from the viewer along the world axes, from the three
// light-position bars, in 16-bit arithmetic.
struct LightOffset {
  std::int16_t x, y, z;
};

// What one frame works from besides the viewer and the panel: the light's
// offset and the counter values it uses.
struct FrameStep {
  LightOffset light;
  std::int16_t texturePhase, driftPhase;
};

// What a frame does besides drawing, the same whether it is drawn or not:
// the light-angle read-out, and one step of both counters. No GL.
FrameStep StepFrame();
// Draws one frame of `viewer` (a copy of Obj[0]) at `step`, reading the
// fog, light and layer settings through the panel, and presents it.
void DrawFrame(const Motor::ObjState& viewer, const FrameStep& step);
// Both in turn, from Obj[0] and the panel.
void RenderFrame();
// A frame that is not drawn (nothing to show it on): no GL, no swap, but the
// light-angle read-out and the AnimPhase counters go on as in RenderFrame, so
// the frames after it are the ones they would have been.
void SkipFrame();

// --- textures ---

constexpr int TexSlotCount = 101;  // slots 0..100
// GL texture names by slot; 0 binds the default texture object.
extern std::int32_t TexSlot[TexSlotCount];

// The slots the scene uses: the ground picture (list 1 binds it), the sky
// (list 3), and the first of the animated layer's 14 frames.
constexpr std::int16_t GroundTextureSlot = 1;
constexpr std::int16_t SkyTextureSlot = 5;
constexpr std::int16_t AnimatedTextureSlot = 20;

// The largest texture side this GL takes (GL_MAX_TEXTURE_SIZE).
std::int32_t MaxTextureSize();

// The upload rules both texture loaders share: a new texture name into
// TexSlot[slot], bound; linear filters, or mipmaps when `mipmap` is exactly
// 1; level 0 from `pixels` (layout of Image::Picture). The texture is left bound.
// A slot outside 0..100 ends start-up with an error report naming `file`,
// before anything reaches GL. The caller has checked Image::TextureFits.
void UploadTexture(std::int16_t slot, const std::string& file, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int16_t mipmap);

// Decodes the picture at `path` (relative to the working directory) into
// TexSlot[slot]. A missing file, anything else that is not a regular
// readable file, a picture that cannot be decoded, and one that GL cannot
// take end the program with an error report (a line on standard error and a
// box) that says what is wrong.
void LoadPictureTexture(std::int16_t slot, const std::string& path, std::int16_t mipmap);

}  // namespace OGL1
