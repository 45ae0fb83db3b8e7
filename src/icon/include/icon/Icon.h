// Icon.h - the program's icon, drawn in code: the picture, and as the window's icon.
#pragma once

#include <QIcon>
#include <QImage>

namespace Form1 {

QImage IconImage();
QIcon WindowIcon();

}  // namespace Form1
