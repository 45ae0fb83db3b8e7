// OpenDialog.h - Ctrl+O: a file dialog, usable from the keyboard alone, for a
// data folder or an elevation raster, whose choice is opened as a drop is.
#pragma once

#include <QStringList>

namespace Form1 {

class Window;

// The dialog's filters: the usual elevation formats, then all files.
QStringList OpenFilters();

// Shows the open dialog over `w` (raised when already shown), not while a
// path is being opened or loaded. The flight goes on meanwhile; a path
// chosen is opened after the dialog has closed.
void ShowOpenDialog(Window& w);

}  // namespace Form1
