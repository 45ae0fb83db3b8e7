// A path handed to the viewer: a data folder taken as it is, a raster
// imported into the per-user cache off the window's thread and reused while
// it stays the same, and the reasons a path is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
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

TEST_F(DataSourceTest, ARasterIsImportedOffTheWindowsThreadThenReused) {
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

TEST_F(DataSourceTest, APathThatCannotBeUsedIsRefusedWithItsReason) {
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
    const Form1::DataChoice choice = Form1::OpenDataPath(c.path, nullptr);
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
