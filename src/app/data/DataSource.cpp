// DataSource.cpp - paths handed to the viewer: a data folder as it is, a
// raster imported into the per-user cache on a worker thread.
#include "app/DataSource.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/DataPlaces.h"
#include "base/Files.h"
#include "import/DemImport.h"

namespace Form1 {

namespace {

namespace fs = std::filesystem;

// How often the window's thread passes the import's progress on.
constexpr int ProgressIntervalMs = 50;

DataChoice Refused(const std::string& why) { return {{}, why}; }

// The import run on a thread of its own while the window's thread goes on
// handling its events; the progress is handed across in one atomic number.
maketerrain::DemOutcome ImportWhileResponsive(const maketerrain::DemRequest& request,
                                              const std::function<void(float)>& progress) {
  std::atomic<double> share{0.0};
  const maketerrain::ImportProgress listener{[&share](double done) { share.store(done); }, {}, {}};
  if (QCoreApplication::instance() == nullptr) return maketerrain::ImportDem(request, listener).outcome;

  maketerrain::DemOutcome outcome;
  QEventLoop loop;
  QTimer ticker;
  ticker.setInterval(ProgressIntervalMs);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (progress) progress(static_cast<float>(share.load()));
  });
  std::thread worker([&] {
    outcome = maketerrain::ImportDem(request, listener).outcome;
    // Queued: the loop ends on its own thread, also when it has not yet begun.
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  ticker.start();
  loop.exec();
  worker.join();
  return outcome;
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
  const std::string entry = (fs::path(cache) / "imports" / ImportKey(*identity)).string();
  if (NotADataFolder(entry).empty()) {
    if (progress) progress(1.0f);
    return {entry, {}};
  }
  maketerrain::DemRequest request;
  request.dem = raster;
  request.out = entry;
  request.force = true;  // the entry is the cache's: whatever an earlier run left there is replaced
  const maketerrain::DemOutcome outcome = ImportWhileResponsive(request, progress);
  // Another viewer may have imported the same file meanwhile: its entry serves.
  if (!outcome.ok() && !NotADataFolder(entry).empty()) return Refused(outcome.error);
  if (progress) progress(1.0f);
  return {entry, {}};
}

}  // namespace

DataChoice OpenDataPath(const std::string& path, const std::function<void(float)>& progress) {
  std::error_code error;
  fs::path full = fs::absolute(path, error).lexically_normal();
  if (error) return Refused(path + ": " + error.message());
  if (full.has_parent_path() && full.filename().empty()) full = full.parent_path();  // "land/" is "land"
  struct stat st {};
  if (::stat(full.c_str(), &st) != 0) {
    return Refused(full.string() + ": " +
                   (errno == ENOENT ? "does not exist" : std::string("cannot be examined: ") + std::strerror(errno)));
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

}  // namespace Form1
