// Icon.cpp - the program's 32 x 32 icon, drawn in code: a green hill under a blue sky.
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "icon/Icon.h"

namespace Form1 {

QImage IconImage() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(96, 160, 240));  // sky

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  painter.setBrush(QColor(255, 236, 128));  // sun
  painter.drawEllipse(QRectF(21, 4, 7, 7));

  QPainterPath farHill;
  farHill.moveTo(0, 24);
  farHill.cubicTo(8, 14, 14, 14, 22, 22);
  farHill.lineTo(22, 32);
  farHill.lineTo(0, 32);
  painter.setBrush(QColor(72, 140, 72));
  painter.drawPath(farHill);

  QPainterPath hill;
  hill.moveTo(4, 32);
  hill.cubicTo(12, 16, 22, 12, 32, 20);
  hill.lineTo(32, 32);
  painter.setBrush(QColor(40, 170, 60));
  painter.drawPath(hill);
  painter.end();
  return image;
}

QIcon WindowIcon() { return QIcon(QPixmap::fromImage(IconImage())); }

}  // namespace Form1
