// make_icon.cpp - writes the program's icon as a PNG for the desktop entry.
#include <QImage>

#include <cstdio>

#include "icon/Icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_icon FILE.png\n", stderr);
    return 2;
  }
  if (!Form1::IconImage().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
