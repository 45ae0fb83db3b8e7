// BitmapReader.cpp - the sky's texture: the BMP read by the image unit, then uploaded.
#include "terrain/BitmapReader.h"
#include "base/Panel.h"
#include "gl/OGL1.h"
#include "image/BitmapFile.h"

namespace Terrain {
namespace {

// `shown` is what a missing file is called, `path` where it is read.
void LoadBitmap(std::int16_t slot, const std::string& shown, const std::string& path, std::int16_t mipmap) {
  Form1::Panel& p = Form1::panel();
  if (!p.FileExists(shown)) {
    p.MessageBox("Missing Texture: " + shown, "Texture Load Error");
    return;  // the sky is drawn untextured
  }

  // A picture that cannot be used is reported like a missing one: the sky
  // stays untextured and the viewer runs on.
  Bitmap bitmap;
  std::string error;
  if (!Image::ReadBitmapFile(path, OGL1::MaxTextureSize(), bitmap, error)) {
    p.ReportError(path, error, true);
    return;
  }
  OGL1::UploadTexture(slot, path, bitmap.width, bitmap.height, bitmap.rows.data(), mipmap);
}

}  // namespace

void LoadBitmapTexture(std::int16_t slot, const std::string& name, std::int16_t mipmap) {
  LoadBitmap(slot, name, Form1::panel().ProgramFolder() + "/" + name, mipmap);
}

void LoadBitmapFile(std::int16_t slot, const std::string& path, std::int16_t mipmap) {
  LoadBitmap(slot, path, path, mipmap);
}

}  // namespace Terrain
