// Drop.h - a raster or a data folder dropped on the window: checked (and a
// raster imported) while the flight goes on, then its landscape loaded in
// place of the one flown over; that one is kept when the path is refused or
// its files cannot be used.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QDropEvent;
class QMimeData;

namespace Form1 {

// The one local file or folder a drag carries; nothing for several, for a
// URL that is not a local file, or for text. Such a drag is not taken: the
// pointer shows it cannot be dropped, and a drop does nothing.
std::optional<QString> DroppedPath(const QMimeData* data);

// Whether the window takes a path now (dropped or chosen in the open
// dialog): once the landscape is shown, and not while another is being
// opened or loaded.
bool TakesPath();
// Whether the window takes a drag carrying `data` now: one path, as TakesPath says.
bool TakesDrop(const QMimeData* data);

// A drag entering or moving over the window (or the view's GL surface, to
// which the drag-and-drop protocol delivers it there): taken as TakesDrop says.
void DragOver(QDropEvent* event);
// The drop itself: taken as TakesDrop says, the path opened once the drop
// has been answered.
void Dropped(QDropEvent* event);

// A path dropped on the window or chosen in the open dialog: opened with the
// loading bar showing the import's progress, and the folder it gives loaded
// in place, the window's title then naming the path; a refusal is a box with
// its reason, and the flight goes on.
void Form_Drop(const std::string& path);

}  // namespace Form1
