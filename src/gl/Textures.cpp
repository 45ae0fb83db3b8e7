// Textures.cpp - the texture slots, the shared upload rules and the picture loader.
#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

#include "gl/OGL1.h"
#include "image/Picture.h"
#include "image/PictureDecoder.h"

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

namespace OGL1 {

std::int32_t TexSlot[TexSlotCount] = {};

std::int32_t MaxTextureSize() {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  return max;
}

void UploadTexture(std::int16_t slot, const std::string& file, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int16_t mipmap) {
  // Every upload passes here, so no loader can write a name outside TexSlot.
  if (slot < 0 || slot >= TexSlotCount) {
    Form1::FailStartup(file,
                       "texture slot " + std::to_string(slot) + " is outside 0.." + std::to_string(TexSlotCount - 1));
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  TexSlot[slot] = static_cast<std::int32_t>(name);  // a name held there before is not deleted
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  // Rows are padded to 4 bytes, GL's default unpack alignment.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
  if (mipmap == 1) {
    // Rescales to power-of-two sides where needed and replaces level 0.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
  }
}

void LoadPictureTexture(std::int16_t slot, const std::string& path, std::int16_t mipmap) {
  Form1::Panel& p = Form1::panel();
  // In a box too: a viewer started from a desktop menu has no terminal.
  if (!p.FileExists(path)) Form1::FailStartup(path, "the terrain picture does not exist");
  Image::Picture picture;
  std::string error;
  if (!Image::DecodePicture(path, MaxTextureSize(), picture, error)) Form1::FailStartup(path, error);
  p.SetTexpicPicture(picture.width, picture.height, picture.rows.data(),
                     static_cast<int>(Image::RowStride(picture.width)));
  UploadTexture(slot, path, picture.width, picture.height, picture.rows.data(), mipmap);
}

}  // namespace OGL1
