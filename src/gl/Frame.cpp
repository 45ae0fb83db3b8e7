// Frame.cpp - composition of one frame.
#include "gl/OGL1.h"

namespace OGL1 {

void RenderFrame() {}

}  // namespace OGL1
