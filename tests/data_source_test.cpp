// A path handed to the viewer: a data folder taken as it is, a raster
// imported into the per-user cache by the importer's child process while the
// window goes on, reused while it stays the same, an import held where it
// stands that the window's close ends, and the reasons a path is refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DemRasters.h"
#include "TempFolder.h"
#include "app/DataPlaces.h"
#include "app/DataSource.h"

namespace {

namespace fs = std::filesystem;

class DataSourceTest : public ::testing::Test {
 protected:
  test::TempFolder temp{"data-source"};
  int argc = 1;
  char name[8] = "test";
  char* argv[1] = {name};
  QCoreApplication app{argc, argv};

  void SetUp() override { ::setenv("XDG_CACHE_HOME", (temp.dir / "cache").c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

  std::string Cone() const {
    const fs::path path = temp.dir / "cone.tif";
    test::WriteRaster(test::Cone(1500, 100, 900), "GTiff", path);
    return path.string();
  }
  static std::string EntryOf(const std::string& raster) {
    std::string problem;
    const auto identity = Form1::IdentityOf(raster, problem);
    return Form1::UserCacheFolder(Form1::CurrentPlaces()) + "/imports/" + Form1::ImportKey(*identity);
  }
};

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(DataSourceTest, ARasterIsImportedWhileTheWindowGoesOnThenReused) {
  const std::string raster = Cone();
  std::vector<float> heard;
  bool offThread = false;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(5);
  const std::thread::id window = std::this_thread::get_id();
  const Form1::DataChoice first = Form1::OpenDataPath(raster, [&](float done) {
    heard.push_back(done);
    offThread = offThread || std::this_thread::get_id() != window;
  });
  ASSERT_TRUE(first.taken()) << first.refusal;
  EXPECT_EQ(first.folder, EntryOf(raster));
  EXPECT_TRUE(Form1::NotADataFolder(first.folder).empty());
  EXPECT_GT(ticks, 0) << "the window's events waited for the import";
  EXPECT_FALSE(offThread) << "the progress was heard off the window's thread";
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float f) { return f > 0 && f < 1; }))
      << "only the end of the import was shown";

  const ino_t before = InodeOf(fs::path(first.folder) / "heightmap.raw");
  heard.clear();
  const Form1::DataChoice again = Form1::OpenDataPath(raster, [&](float done) { heard.push_back(done); });
  EXPECT_EQ(again.folder, first.folder);
  EXPECT_EQ(heard, std::vector<float>{1.0f});
  EXPECT_EQ(InodeOf(fs::path(first.folder) / "heightmap.raw"), before) << "imported again";
}

// An entry without the data (a run that died, a file removed by hand) is
// imported over, not taken.
TEST_F(DataSourceTest, AnEntryWithoutTheDataIsImportedAgain) {
  const std::string raster = Cone();
  const fs::path entry = EntryOf(raster);
  fs::create_directories(entry);
  temp.WriteFile(fs::relative(entry / "heightmap.raw", temp.dir).string(), {98});
  const Form1::DataChoice choice = Form1::OpenDataPath(raster, nullptr);
  ASSERT_TRUE(choice.taken()) << choice.refusal;
  EXPECT_EQ(fs::file_size(entry / "heightmap.raw"), 2048u * 2048u);
  EXPECT_TRUE(fs::is_regular_file(entry / "ba.jpg"));
}

// The processes whose parent is this one, zombies too.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const std::size_t name = text.rfind(')');  // the name may hold spaces and parentheses
    if (name == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(text.c_str() + name + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid()) {
      children.push_back(static_cast<pid_t>(std::stoi(e.path().filename().string())));
    }
  }
  return children;
}

// A case's own time limit, well inside CTest's: once it has passed, the test
// fails saying what outlived it, and this process's children are killed, so an
// import the code under test fails to end then ends and the case goes on to
// its own checks. Should the call still not return (held in this very
// process), the test binary ends with that message instead of waiting for
// CTest's timeout.
class TimeLimit {
 public:
  TimeLimit(std::string what, std::chrono::seconds limit)
      : thread_([this, what = std::move(what), limit] {
          std::unique_lock lock(mutex_);
          if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
          ADD_FAILURE() << what << " did not end within " << limit.count() << " s; any import it runs is killed";
          for (const pid_t child : Children()) ::kill(child, SIGKILL);
          if (ended_.wait_for(lock, StillHeldAfter, [this] { return done_; })) return;
          std::cerr << "FAIL: " << what << " did not end within " << (limit + StillHeldAfter).count()
                    << " s, nor once its imports were killed: it is held in the test's own process" << std::endl;
          std::_Exit(EXIT_FAILURE);
        }) {}
  ~TimeLimit() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

 private:
  static constexpr std::chrono::seconds StillHeldAfter{5};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

// An importer held where it stands (stopped, as a read from a stalled mount
// holds it; a FIFO or a VRT's source it no longer opens): the window's close,
// cancelling it, ends the import at once, and neither the importer nor a
// zombie of it is left.
TEST_F(DataSourceTest, TheCloseEndsAnImportHeldByARead) {
  using namespace std::chrono_literals;
  constexpr std::chrono::milliseconds cancelAfter = 500ms, mostAfterCancel = 2s;
  constexpr auto limit = 10s;  // the test's own, should the cancel not end the import
  const fs::path raster = temp.dir / "held.tif";
  test::WriteRaster(test::Cone(21, 0, 10), "GTiff", raster);
  // The importer's hidden stop point (src/make_terrain/StopPoints.h), which
  // it inherits from the viewer's environment: the import holds there as a
  // read that never returns would hold it.
  ::setenv("MAKE_TERRAIN_TEST_STOP_AT", "locked", 1);
  std::size_t runningAtCancel = 0;
  QTimer::singleShot(cancelAfter, [&] {
    runningAtCancel = Children().size();
    Form1::CancelImports();
  });
  const auto start = std::chrono::steady_clock::now();
  Form1::DataChoice choice;
  {
    const TimeLimit held("the import held at its stop point", limit);
    choice = Form1::OpenDataPath(raster.string(), nullptr);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ::unsetenv("MAKE_TERRAIN_TEST_STOP_AT");
  EXPECT_EQ(runningAtCancel, 1u) << "the importer was not running when cancelled";
  EXPECT_FALSE(choice.taken());
  EXPECT_EQ(choice.refusal.rfind(raster.string() + ": ", 0), 0u) << choice.refusal;
  EXPECT_LT(took, cancelAfter + mostAfterCancel)
      << "the cancel did not end the import; the time limit did after "
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_TRUE(Children().empty()) << "a process is left";
}

// A path is the file the system opens, its links followed first: LINK/..
// is the parent of the link's target, not the folder that holds the link.
TEST_F(DataSourceTest, APathIsResolvedAsTheSystemResolvesItLinksFirst) {
  const fs::path dir = temp.dir;
  fs::create_directories(dir / "far/land");
  temp.WriteFile("far/land/heightmap.raw", {98});
  temp.WriteFile("far/land/ba.jpg", {0});
  test::WriteRaster(test::Cone(1500, 100, 900), "GTiff", dir / "far/x.tif");
  fs::create_directory_symlink("far/land", dir / "link");
  fs::create_symlink("nowhere", dir / "dangling");
  fs::create_directory(dir / "land");  // what link/../land would be, read as text
  const struct {
    std::string path, folder, refusal;  // the folder taken, or the refusal's start
  } cases[] = {
      {(dir / "link").string(), (dir / "far/land").string(), ""},
      {(dir / "link/").string(), (dir / "far/land").string(), ""},
      {(dir / "link/../land").string(), (dir / "far/land").string(), ""},
      {(dir / "link/../x.tif").string(), EntryOf((dir / "far/x.tif").string()), ""},
      {(dir / "link/../none.tif").string(), "", (dir / "far/none.tif").string() + ": does not exist"},
      {(dir / "dangling").string(), "", (dir / "dangling").string() + ": does not exist"},
  };
  for (const auto& c : cases) {
    const Form1::DataChoice choice = Form1::OpenDataPath(c.path, nullptr);
    EXPECT_EQ(choice.folder, c.folder) << c.path << ": " << choice.refusal;
    EXPECT_EQ(choice.refusal.rfind(c.refusal, 0), 0u) << c.path << ": " << choice.refusal;
  }
}

// Each path is refused (or taken) well within the limit: a path handed to
// GDAL that holds its open (a FIFO) fails here and says which, not at CTest's
// timeout.
TEST_F(DataSourceTest, APathThatCannotBeUsedIsRefusedWithItsReason) {
  constexpr std::chrono::seconds limit{20};
  const fs::path dir = temp.dir;
  temp.WriteFile("notes.tif", {'n', 'o'});
  ASSERT_EQ(::mkfifo((dir / "pipe.tif").c_str(), 0600), 0);
  fs::create_directory(dir / "empty");
  fs::create_directory(dir / "land");
  temp.WriteFile("land/heightmap.raw", {98});
  temp.WriteFile("land/ba.jpg", {0});
  const struct {
    std::string path, refusal;  // the refusal's start; empty: taken
  } cases[] = {
      {(dir / "none.tif").string(), (dir / "none.tif").string() + ": does not exist"},
      {(dir / "pipe.tif").string(), (dir / "pipe.tif").string() + ": is not a regular file (it is a FIFO)"},
      {(dir / "notes.tif").string(), (dir / "notes.tif").string() + ": GDAL cannot open it: "},
      {(dir / "empty").string(), (dir / "empty").string() + ": holds no heightmap.raw"},
      {(dir / "land/").string(), ""},
  };
  for (const auto& c : cases) {
    Form1::DataChoice choice;
    {
      const TimeLimit refusal("opening " + c.path, limit);
      choice = Form1::OpenDataPath(c.path, nullptr);
    }
    if (c.refusal.empty()) {
      EXPECT_TRUE(choice.taken()) << c.path << ": " << choice.refusal;
      EXPECT_EQ(choice.folder, (dir / "land").string());
    } else {
      EXPECT_FALSE(choice.taken()) << c.path;
      EXPECT_EQ(choice.refusal.rfind(c.refusal, 0), 0u) << choice.refusal;
      EXPECT_EQ(choice.refusal.find('\n'), std::string::npos) << choice.refusal;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "cache/quarvel/imports") && !fs::is_empty(dir / "cache/quarvel/imports"));
}

}  // namespace
