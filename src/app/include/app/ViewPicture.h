// ViewPicture.h - a picture of the view (Ctrl+S, the key desktop viewers
// save with), written as a PNG into the user's pictures folder and named by
// the time the key was pressed. The flight goes on meanwhile.
#pragma once

#include <QDateTime>
#include <QString>

namespace Form1 {

// The user's pictures folder: what `xdg-user-dir PICTURES` names, where that
// command exists and names a folder that exists; else the home folder.
QString PicturesFolder();

// The picture's file name for a key pressed at `at`: the first of a second
// is "quarvel-2026-12-21-23-59-59.png", the second of that second ends in
// "-2.png", and so on.
QString PictureName(const QDateTime& at, int copy);

// Reads the view's last frame where its context is current, then encodes
// and writes it off the window's thread; the status line then shows the
// file's name, or the file and the reason it could not be written (which go
// to standard error too).
void SaveViewPicture();

}  // namespace Form1
