// StatusLine.h - the one-line status line under the panel: where the eye is
// on the earth (Whereabouts.h) and what the viewer last did that the user
// should hear of (a picture saved, or why not), shown and announced to
// assistive technology as a status bar's text. It is hidden while empty.
#pragma once

#include <QString>

namespace Form1 {

// The status line's place: along the window's bottom edge, its full width.
// The window is this much taller than the panel and the view above it.
constexpr int StatusLineHeight = 285;  // twips

// Shows `text` in the status line, in place of what it showed, and tells
// assistive technology the text changed; an empty text hides the line.
// `detail`, what the line has no room for, is its tool tip and accessible
// description (none when empty). On the window's thread.
void ShowStatus(const QString& text, const QString& detail = {});

}  // namespace Form1
