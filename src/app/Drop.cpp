// Drop.cpp - a dropped path opened, and the viewer started again on it.
//
// The viewer restarts in place (execv of its own executable with the chosen
// folder as its argument) rather than building the new scene in this
// process: the engine, the terrain store and the GL unit keep their state in
// module variables that start-up fills once, and the textures and display
// lists are named by fixed slots. A restart runs the one start-up the viewer
// has, tested as it is, so the new landscape is drawn exactly as if it had
// been named on the command line; a rebuild would need a reset of every unit
// that none of them has. Under Xvfb the restart takes 1.4 to 1.9 s from the
// drop to the new landscape's first frame, as long as a start (e2e_drop); a
// rebuild would repeat start-up's own 0.54 s (window_startup_bench) and save
// the rest, about a second, for a reset path no test has ever run.
#include "app/Drop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "RenderThread.h"
#include "app/Controls.h"
#include "app/DataSource.h"
#include "app/Form1.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "gl/OGL1.h"

namespace Form1 {

DropHooks TestDropHooks;

namespace {

bool Opening = false;  // a dropped path is being opened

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

// No descriptor of this run reaches the restarted one: the X and bus
// connections go with this process, so its window closes.
void CloseOnExec() {
  DIR* open = opendir("/proc/self/fd");
  if (open == nullptr) return;
  std::vector<int> fds;
  while (const dirent* entry = readdir(open)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > STDERR_FILENO && fd != dirfd(open)) fds.push_back(fd);
  }
  closedir(open);
  for (int fd : fds) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// The executable to start again, or why it cannot be (replaced or removed
// since this run began, say): asked before anything is torn down.
std::string ExecutableProblem(const std::string& executable) {
  if (access(executable.c_str(), X_OK) == 0) return {};
  return std::strerror(errno);
}

// The window ends as a close would end it, then the executable starts again
// on `folder`, in this process.
[[noreturn]] void RestartOn(const std::string& executable, const std::string& folder) {
  RenderThread::Stop();  // after its frame in progress: no GL call once the context is gone
  OGL1::DeleteGLContext();
  if (TestDropHooks.restart) TestDropHooks.restart(folder);
  std::string name = QCoreApplication::arguments().value(0).toStdString();
  if (name.empty()) name = executable;
  std::vector<char*> argv{name.data(), const_cast<char*>(folder.c_str()), nullptr};
  QThreadPool::globalInstance()->waitForDone();  // a picture being written is finished
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  CloseOnExec();
  execv(executable.c_str(), argv.data());
  Platform::ReportError(executable, std::strerror(errno), true);
  Platform::End(1);
}

}  // namespace

std::optional<QString> DroppedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  QString path = urls.front().toLocalFile();
  if (path.isEmpty()) return std::nullopt;
  return path;
}

bool TakesDrop(const QMimeData* data) { return Started != 0 && !Opening && DroppedPath(data).has_value(); }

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
  if (Started == 0 || Opening) return;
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
  const std::string executable = QCoreApplication::applicationFilePath().toStdString();
  const std::string problem = ExecutableProblem(executable);
  if (!problem.empty()) {
    Platform::ReportError(executable, "cannot start again on " + choice.folder + ": " + problem, true);
    return;
  }
  RestartOn(executable, choice.folder);
}

}  // namespace Form1
