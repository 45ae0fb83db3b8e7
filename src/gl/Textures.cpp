// Textures.cpp - the upload rules every texture of a scene goes through.
#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

#include "gl/OGL1.h"

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

namespace OGL1 {

bool UploadTexture(SceneLists& scene, std::int16_t slot, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int16_t mipmap, std::string& problem) {
  // Every upload passes here, so no loader can write a name outside the slots.
  if (slot < 0 || slot >= TexSlotCount) {
    problem = "texture slot " + std::to_string(slot) + " is outside 0.." + std::to_string(TexSlotCount - 1);
    return false;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  std::int32_t& held = scene.TexSlot[static_cast<std::size_t>(slot)];
  if (held != 0) {
    // A slot filled twice keeps only the newer texture; the scene owns no other.
    const GLuint old = static_cast<GLuint>(held);
    glDeleteTextures(1, &old);
  }
  held = static_cast<std::int32_t>(name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  // Rows are padded to 4 bytes, GL's default unpack alignment.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
  if (mipmap == 1) {
    // Rescales to power-of-two sides where needed and replaces level 0.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
  }
  return true;
}

}  // namespace OGL1
