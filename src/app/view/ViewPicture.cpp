// ViewPicture.cpp - the view's pixels read back from the next frame as it is
// shown, and written as a PNG on a pool thread, so that neither the window's
// thread nor the render thread waits for the file.
#include "app/ViewPicture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <GL/gl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "app/Platform.h"

namespace Form1 {

namespace {

constexpr int FolderQueryMs = 5000;  // xdg-user-dir answers at once; a hung one is not waited for
constexpr int MostCopies = 1000;     // pictures of one second

// The frame about to be shown, RGB, upright: the back buffer of the context
// current here, as large as the viewport it was drawn into.
QImage ReadBackBuffer() {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const QSize pixels(viewport[2], viewport[3]);
  std::vector<unsigned char> rows(static_cast<std::size_t>(pixels.width()) * pixels.height() * 3);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  // GL's rows come bottom first.
  return QImage(rows.data(), pixels.width(), pixels.height(), pixels.width() * 3, QImage::Format_RGB888).mirrored();
}

// The presses of the key not yet served, by their time; taken by whichever
// thread shows the frames.
struct Wanted {
  std::mutex lock;
  std::vector<QDateTime> times;
};
Wanted Pending;

struct Written {
  QString file;
  QString problem;  // empty when written
};

// Writes `bytes` into a new file at `path`, through to the disk: empty when
// written, else the system's reason (a part written is removed). `taken`
// says the name was there already (a file, or a link to anywhere).
QString WriteNewFile(const QString& path, const QByteArray& bytes, bool& taken) {
  const QByteArray name = QFile::encodeName(path);
  taken = false;
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    taken = errno == EEXIST;
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  int failed = 0;
  for (qsizetype done = 0; done < bytes.size() && failed == 0;) {
    const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (wrote > 0) done += wrote;
    else if (wrote < 0 && errno != EINTR) failed = errno;
  }
  if (failed == 0 && ::fsync(fd) != 0) failed = errno;
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0) return {};
  ::unlink(name.constData());
  return QString::fromLocal8Bit(std::strerror(failed));
}

// A new file, never one that is there: two pictures of one second, or one
// of another program, keep their names.
Written Write(const QImage& picture, const QDateTime& at) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) return {PictureName(at, 1), QStringLiteral("the picture could not be encoded")};
  const QDir folder(PicturesFolder());
  for (int copy = 1; copy <= MostCopies; ++copy) {
    const QString file = folder.filePath(PictureName(at, copy));
    bool taken = false;
    const QString problem = WriteNewFile(file, png, taken);
    if (!taken) return {file, problem};
  }
  return {folder.filePath(PictureName(at, MostCopies)), QStringLiteral("too many pictures in that second")};
}

QString Outcome(const Written& written) {
  if (written.problem.isEmpty()) return QStringLiteral("Picture saved: ") + written.file;
  Platform::ReportError(written.file.toStdString(), written.problem.toStdString(), false);
  return QStringLiteral("Picture not saved: ") + written.file + QStringLiteral(": ") + written.problem;
}

}  // namespace

QString PicturesFolder() {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
  if (!query.isEmpty()) {
    QProcess child;
    child.start(query, {QStringLiteral("PICTURES")});
    if (child.waitForFinished(FolderQueryMs) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) {
      const QString named = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
      if (!named.isEmpty() && QFileInfo(named).isDir()) return named;
    }
  }
  return QDir::homePath();
}

QString PictureName(const QDateTime& at, int copy) {
  QString name = QStringLiteral("quarvel-") + at.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
  if (copy > 1) name += QLatin1Char('-') + QString::number(copy);
  return name + QStringLiteral(".png");
}

void SaveViewPicture() {
  const std::lock_guard<std::mutex> held(Pending.lock);
  Pending.times.push_back(QDateTime::currentDateTime());
}

void TakeWantedPicture(QObject* receiver, const std::function<void(const QString& outcome)>& tell) {
  std::vector<QDateTime> times;
  {
    const std::lock_guard<std::mutex> held(Pending.lock);
    if (Pending.times.empty()) return;
    times.swap(Pending.times);
  }
  const QImage picture = ReadBackBuffer();
  for (const QDateTime& at : times) {
    QThreadPool::globalInstance()->start([receiver, tell, picture, at] {
      const Written written = Write(picture, at);
      QMetaObject::invokeMethod(
          receiver, [tell, written] { tell(Outcome(written)); }, Qt::QueuedConnection);
    });
  }
}

}  // namespace Form1
