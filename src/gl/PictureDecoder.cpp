// PictureDecoder.cpp - picture files to the pixel layout GL is handed, through Qt.
#include <QImage>
#include <QImageReader>

#include <cstring>

#include "gl/OGL1.h"

namespace OGL1 {

bool DecodePicture(const std::string& path, Picture& out, std::string& error) {
  QImageReader reader(QString::fromStdString(path));
  QImage image = reader.read();
  if (image.isNull()) {
    error = "cannot be decoded as a picture: " + reader.errorString().toStdString();
    return false;
  }
  // 3 bytes a pixel, blue first; greyscale and CMYK pictures come out in colour.
  image.convertTo(QImage::Format_BGR888);
  if (image.isNull()) {
    error = "cannot be converted to 24-bit colour";
    return false;
  }
  const std::int64_t stride = RowStride(image.width());
  out.width = image.width();
  out.height = image.height();
  out.rows.assign(static_cast<std::size_t>(stride * image.height()), 0);  // padding stays zero
  const std::size_t rowBytes = static_cast<std::size_t>(3) * image.width();
  for (int y = 0; y < image.height(); ++y) {
    // The picture's bottom row goes first, so its bottom edge lies at t = 0.
    std::memcpy(out.rows.data() + static_cast<std::size_t>(stride) * (image.height() - 1 - y),
                image.constScanLine(y), rowBytes);
  }
  return true;
}

}  // namespace OGL1
