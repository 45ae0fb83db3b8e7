// OGL1.h - the GL layer: context, projection, fog and light, the frame, textures.
//
// Every procedure here issues GL calls and expects the view's context to be
// current (CreateGLContext makes it so for the rest of the run).
#pragma once

namespace OGL1 {

// Draws one frame from Obj[0] and the panel, and presents it.
void RenderFrame();

}  // namespace OGL1
