// ViewPicture.h - a picture of the view (Ctrl+S, the key desktop viewers
// save with), written as a PNG into the user's pictures folder and named by
// the time the key was pressed. The flight goes on meanwhile. No GL here;
// the reading back is in ViewPicture.cpp.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

namespace Form1 {

// The user's pictures folder: what `xdg-user-dir PICTURES` names, where that
// command exists and names a folder that exists; else the home folder.
QString PicturesFolder();

// The picture's file name for a key pressed at `at`: the first of a second
// is "quarvel-2026-12-21-23-59-59.png", the second of that second ends in
// "-2.png", and so on.
QString PictureName(const QDateTime& at, int copy);

// Asks for a picture of the next frame shown (on the window's thread). The
// frame is read back as it is shown, then encoded and written on a pool
// thread; what became of it (the file's name, or the file and the reason it
// could not be written, which go to standard error too) is then told on the
// window's thread.
void SaveViewPicture();
// Where the frames are drawn, with the view's context current, just before
// a frame is shown: reads it back when a picture of it was asked for. So the
// picture is what the screen shows, whichever thread draws and whatever an
// expose between two frames left in the buffers. `tell` hears the outcome in
// a line, on `receiver`'s thread.
void TakeWantedPicture(QObject* receiver, const std::function<void(const QString& outcome)>& tell);

}  // namespace Form1
