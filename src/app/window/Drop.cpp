// Drop.cpp - a dropped path opened, and its landscape loaded in place of the
// one flown over (SceneReload.h), in the same window.
#include "app/Drop.h"

#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include "app/Controls.h"
#include "app/DataSource.h"
#include "app/Form1.h"
#include "app/Platform.h"
#include "app/SceneReload.h"
#include "app/Window.h"

namespace Form1 {

namespace {

bool Opening = false;  // a path is being opened

// The loading bar shows how far the import has come, then shows the
// landscape's build as complete again.
class BarShowsProgress {
 public:
  explicit BarShowsProgress(Window& w) : w_(w), full_(w.Shape2->geometry()) {}
  ~BarShowsProgress() { w_.Shape2->setGeometry(full_); }
  BarShowsProgress(const BarShowsProgress&) = delete;
  BarShowsProgress& operator=(const BarShowsProgress&) = delete;

  void Show(float done) const {
    const float fraction = done < 0.0f ? 0.0f : (done > 1.0f ? 1.0f : done);
    w_.SetShape2Width(fraction * static_cast<float>(w_.Shape1->width() * TwipsPerPixel));
  }

 private:
  Window& w_;
  QRect full_;
};

}  // namespace

std::optional<QString> DroppedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  QString path = urls.front().toLocalFile();
  if (path.isEmpty()) return std::nullopt;
  return path;
}

bool TakesPath() { return Started != 0 && !Opening && !Reloading(); }

bool TakesDrop(const QMimeData* data) { return TakesPath() && DroppedPath(data).has_value(); }

// An event not taken says so: Qt delivers some accepted.
void DragOver(QDropEvent* event) {
  if (TakesDrop(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// The drop is answered at once and the path opened after it, so the program
// it came from is not kept waiting through an import or a box.
void Dropped(QDropEvent* event) {
  if (!TakesDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const std::string path = DroppedPath(event->mimeData())->toStdString();
  QTimer::singleShot(0, &Form(), [path] { Form_Drop(path); });
}

void Form_Drop(const std::string& path) {
  if (!TakesPath()) return;
  Window& w = Form();
  DataChoice choice;
  {
    Opening = true;
    const auto opened = qScopeGuard([] { Opening = false; });
    const BarShowsProgress bar(w);
    choice = OpenDataPath(path, [&bar](float done) { bar.Show(done); });
  }
  if (!choice.taken()) {
    Platform::MessageBox(choice.refusal, std::string());
    return;
  }
  ReloadScene(w, choice.folder, path);
}

}  // namespace Form1
