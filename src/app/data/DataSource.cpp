// DataSource.cpp - paths handed to the viewer: a data folder as it is, a
// raster imported into the per-user cache by the importer, make_terrain, run
// as a child process.
#include "app/DataSource.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/DataPlaces.h"
#include "app/Platform.h"
#include "base/Files.h"

namespace Form1 {

namespace {

namespace fs = std::filesystem;

DataChoice Refused(const std::string& why) { return {{}, why}; }

// The importer: make_terrain beside the viewer in the build, or the name the
// package installs it under, in the package's bin/ as seen from the viewer's
// folder. Never looked up on PATH.
constexpr char BuiltImporter[] = "make_terrain";
constexpr char InstalledImporter[] = "quarvel-make-terrain";
// A picture's import is kept apart from the refusal a later run without
// --allow-picture owes the same file.
constexpr char PictureEntrySuffix[] = "-picture";

std::string ImporterBesideTheViewer() {
  const fs::path folder = Platform::ProgramFolder();
  // The installed one only where the viewer itself is installed: a copy of
  // the viewer elsewhere runs nothing of a folder it happens to lie in.
  const std::string prefix = InstallationPrefix(folder.string());
  std::vector<fs::path> candidates{folder / BuiltImporter};
  if (!prefix.empty()) candidates.push_back(fs::path(prefix) / QUARVEL_INSTALLED_BIN / InstalledImporter);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// The importer's child while one runs (one at a time), for CancelImports.
std::atomic<pid_t> RunningImport{0};

// What is kept of the child's standard error, its last bytes: the refusal is
// its last line.
constexpr qsizetype ErrorsKept = 64 * 1024;
// A progress line is a number of a few digits: a longer one is dropped.
constexpr qsizetype ProgressLineMost = 32;

// The share the child reports, one number a line, passed on as it comes: the
// last whole line of what has arrived.
class ProgressLines {
 public:
  explicit ProgressLines(const std::function<void(float)>& progress) : progress_(progress) {}

  void Add(const QByteArray& bytes) {
    bool heard = false;
    float last = 0;
    for (const char c : bytes) {
      if (c != '\n') {
        if (line_.size() < ProgressLineMost) line_ += c;
        continue;
      }
      bool number = false;
      const float share = line_.toFloat(&number);
      if (number && share >= 0 && share <= 1) {
        heard = true;
        last = share;
      }
      line_.clear();
    }
    if (heard && progress_) progress_(last);
  }

 private:
  const std::function<void(float)>& progress_;
  QByteArray line_;
};

// The child's refusal: its last line, which begins with the importer's name.
std::string RefusalIn(const QByteArray& errors, const std::string& importer) {
  QByteArray text = errors.trimmed();
  text = text.mid(text.lastIndexOf('\n') + 1);
  const QByteArray name = QByteArray::fromStdString(fs::path(importer).filename().string()) + ": ";
  if (text.startsWith(name)) text = text.mid(name.size());
  return text.toStdString();
}

// Empty when the child wrote the entry, else why not: its own refusal, as it
// would tell it on a terminal, when it gave one.
std::string HowItEnded(const QProcess& child, const std::string& raster, const QByteArray& errors) {
  const std::string importer = child.program().toStdString();
  if (child.error() == QProcess::FailedToStart) {
    return raster + ": the importer " + importer + " cannot be started: " + child.errorString().toStdString();
  }
  if (child.exitStatus() == QProcess::CrashExit) return raster + ": the import was ended by a signal";
  if (child.exitCode() == 0) return {};
  const std::string refusal = RefusalIn(errors, importer);
  if (!refusal.empty()) return refusal;
  return raster + ": the import failed with status " + std::to_string(child.exitCode()) + " and no reason";
}

// The import by the child: empty when it wrote the entry, else why not. The
// window's thread waits in a loop of its own that goes on handling its
// events (without an application object, in the child's own wait); the
// child dies with the viewer.
std::string ImportWhileResponsive(const std::string& raster, const std::string& importer, const QStringList& arguments,
                                  const std::function<void(float)>& progress) {
  QProcess child;
  child.setProgram(QString::fromStdString(importer));
  child.setArguments(arguments);
  child.setStandardInputFile(QProcess::nullDevice());
  const pid_t viewer = ::getpid();
  child.setChildProcessModifier([viewer] {
    // Sent when the thread that started it ends: the window's, which lasts
    // as long as the viewer; and a viewer that died before it was set is gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != viewer) ::_exit(1);
  });
  ProgressLines shares(progress);
  QByteArray errors;
  QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { shares.Add(child.readAllStandardOutput()); });
  QObject::connect(&child, &QProcess::readyReadStandardError, [&] {
    errors += child.readAllStandardError();
    if (errors.size() > ErrorsKept) errors.remove(0, errors.size() - ErrorsKept);
  });
  QEventLoop loop;
  // Queued: the loop ends on its own thread, also when it has not yet begun.
  QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  QObject::connect(
      &child, &QProcess::errorOccurred, &loop,
      [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
      },
      Qt::QueuedConnection);
  child.start(QIODevice::ReadOnly);
  RunningImport.store(static_cast<pid_t>(child.processId()));
  if (child.state() != QProcess::NotRunning) {
    if (QCoreApplication::instance() != nullptr) loop.exec();
    else child.waitForFinished(-1);
  }
  RunningImport.store(0);
  return HowItEnded(child, raster, errors);
}

// A raster: its entry in the import cache, made when missing. The entry is
// written as one set, so one that holds the data is whole.
DataChoice OpenRaster(const std::string& raster, const std::function<void(float)>& progress) {
  std::string problem;
  const std::optional<FileIdentity> identity = IdentityOf(raster, problem);
  if (!identity) return Refused(raster + ": " + problem);
  const std::string cache = UserCacheFolder(CurrentPlaces());
  if (cache.empty()) {
    return Refused(raster + ": there is no folder to import it into (neither XDG_CACHE_HOME nor HOME is set)");
  }
  const std::string key = ImportKey(*identity) + (ImportPictures ? PictureEntrySuffix : "");
  const std::string entry = (fs::path(cache) / "imports" / key).string();
  if (NotADataFolder(entry).empty()) {
    if (progress) progress(1.0f);
    return {entry, {}};
  }
  const std::string importer = ImporterBesideTheViewer();
  if (importer.empty()) {
    return Refused(raster + ": there is no importer to import it with (" + BuiltImporter + " or " + InstalledImporter +
                   " beside the viewer)");
  }
  // The entry is the cache's: whatever an earlier run left there is replaced.
  QStringList arguments{
      "--dem", QString::fromStdString(raster), "--out", QString::fromStdString(entry), "--force", "--progress-lines"};
  if (ImportPictures) arguments << "--allow-picture";
  const std::string failure = ImportWhileResponsive(raster, importer, arguments, progress);
  // Another viewer may have imported the same file meanwhile: its entry serves.
  if (!failure.empty() && !NotADataFolder(entry).empty()) return Refused(failure);
  if (progress) progress(1.0f);
  return {entry, {}};
}

}  // namespace

DataChoice OpenDataPath(const std::string& path, const std::function<void(float)>& progress) {
  std::error_code error;
  const fs::path given = fs::absolute(path, error);
  if (error) return Refused(path + ": " + error.message());
  // Resolved as the system resolves it, links first: "link/.." is the
  // parent of the link's target, which text alone cannot tell.
  const fs::path full = fs::canonical(given, error);
  if (error) {
    // Named by as much of it as resolves.
    std::error_code unresolved;
    fs::path named = fs::weakly_canonical(given, unresolved);
    if (unresolved) named = given;
    return Refused(
        named.string() + ": " +
        (error == std::errc::no_such_file_or_directory ? "does not exist" : "cannot be examined: " + error.message()));
  }
  struct stat st {};
  if (::stat(full.c_str(), &st) != 0) {
    return Refused(full.string() + ": cannot be examined: " + std::strerror(errno));
  }
  // Never handed to GDAL unless regular: a FIFO would hang its open.
  if (!S_ISDIR(st.st_mode)) {
    const std::string kind = Files::NotARegularFile(full.string());
    if (!kind.empty()) return Refused(full.string() + ": " + kind);
    return OpenRaster(full.string(), progress);
  }
  const std::string problem = NotADataFolder(full.string());
  if (!problem.empty()) return Refused(full.string() + ": " + problem);
  if (progress) progress(1.0f);
  return {full.string(), {}};
}

void CancelImports() {
  const pid_t child = RunningImport.exchange(0);
  if (child > 0) ::kill(child, SIGKILL);
}

}  // namespace Form1
