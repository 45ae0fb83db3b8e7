// Where the viewer looks for its data when it is given none, and the key
// under which an imported raster is kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/DataPlaces.h"

namespace {

using Form1::DataFolderCandidates;
using Form1::DataPlaces;

DataPlaces Places() {
  DataPlaces places;
  places.workingFolder = "/home/me/work";
  places.programFolder = "/opt/q/libexec/quarvel";
  places.dataHome = "/home/me/data";
  places.cacheHome = "/home/me/cache";
  places.home = "/home/me";
  places.packageData = Form1::InstalledPackageData(places.programFolder);
  return places;
}

const std::string Working = "/home/me/work/terrain";
const std::string Beside = "/opt/q/libexec/quarvel/terrain";
const std::string User = "/home/me/data/quarvel/terrain";
const std::string Package = "/opt/q/share/quarvel/terrain";

// The package's folder is the installation's, found from where the viewer
// lies only when it lies where an installation puts it: a copy of the
// executable elsewhere (in /tmp/x, say) looks in no folder beside it for the
// package's files, which anyone might have put there.
TEST(DataPlacesTest, ThePackagesFolderIsTheInstallationsOnly) {
  const struct {
    std::string programFolder, prefix;
  } cases[] = {
      {"/usr/libexec/quarvel", "/usr"},
      {"/opt/q/libexec/quarvel", "/opt/q"},
      {"/opt/q/libexec/quarvel/", "/opt/q"},
      {"/tmp/x", ""},
      {"/tmp/libexec", ""},
      {"/libexec/quarvel", "/"},
      {"/opt/q/lib/quarvel", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Form1::InstallationPrefix(c.programFolder), c.prefix) << c.programFolder;
    EXPECT_EQ(Form1::InstalledPackageData(c.programFolder),
              c.prefix.empty() ? "" : (std::filesystem::path(c.prefix) / "share/quarvel/terrain").string())
        << c.programFolder;
  }
  DataPlaces copied = Places();
  copied.programFolder = "/tmp/x";
  copied.packageData = Form1::InstalledPackageData(copied.programFolder);
  EXPECT_EQ(DataFolderCandidates(copied), (std::vector<std::string>{Working, "/tmp/x/terrain", User}));
}

TEST(DataPlacesTest, TheFirstFolderThatHoldsTheDataIsTaken) {
  ASSERT_EQ(DataFolderCandidates(Places()), (std::vector<std::string>{Working, Beside, User, Package}));
  const struct {
    std::set<std::string> holding;
    std::string taken;  // empty: none
  } cases[] = {
      {{Working, Beside, User, Package}, Working},
      {{Beside, User, Package}, Beside},
      {{User, Package}, User},
      {{Package}, Package},
      {{Working, Package}, Working},
      {{}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    const auto taken = Form1::FirstDataFolder(
        DataFolderCandidates(Places()),
        [&](const std::string& folder) { return c.holding.count(folder) != 0 ? "" : "holds no ba.jpg"; }, problems);
    EXPECT_EQ(taken.value_or(""), c.taken) << "holding " << c.holding.size() << " folders";
    if (!taken) {
      EXPECT_EQ(problems.size(), 4u);
      const std::string message = Form1::NoDataMessage(DataFolderCandidates(Places()), problems);
      std::size_t at = 0;
      for (const std::string& folder : {Working, Beside, User, Package}) {
        const std::size_t found = message.find("\n  " + folder + ": holds no ba.jpg", at);
        EXPECT_NE(found, std::string::npos) << folder << " missing or out of order in: " << message;
        at = found == std::string::npos ? at : found + 1;
      }
    }
  }
}

TEST(DataPlacesTest, PerUserFoldersFollowTheBaseDirectoryRules) {
  const struct {
    std::string xdg, home, folder;
  } cases[] = {
      {"/x/data", "/home/me", "/x/data/quarvel"},
      {"", "/home/me", "/home/me/.local/share/quarvel"},
      {"relative/data", "/home/me", "/home/me/.local/share/quarvel"},  // a relative value is ignored
      {"", "", ""},
  };
  for (const auto& c : cases) {
    DataPlaces places = Places();
    places.dataHome = c.xdg;
    places.cacheHome = c.xdg;
    places.home = c.home;
    EXPECT_EQ(Form1::UserDataFolder(places), c.folder) << "XDG '" << c.xdg << "', HOME '" << c.home << "'";
    std::string cache = c.folder;
    if (c.xdg.empty() || c.xdg.front() != '/') cache = c.home.empty() ? "" : c.home + "/.cache/quarvel";
    EXPECT_EQ(Form1::UserCacheFolder(places), cache);
  }
  // Without a home the per-user folder is not looked in; one folder that is
  // two places is looked in once.
  DataPlaces places = Places();
  places.dataHome.clear();
  places.home.clear();
  places.workingFolder = places.programFolder;
  EXPECT_EQ(DataFolderCandidates(places), (std::vector<std::string>{Beside, Package}));
}

TEST(DataPlacesTest, AFolderNeedsTheHeightmapAndThePictureButNotTheSky) {
  const test::TempFolder temp("data-places");
  const std::filesystem::path folder = temp.dir / "terrain";
  EXPECT_EQ(Form1::NotADataFolder(folder.string()), "does not exist");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(Form1::NotADataFolder(folder.string()), "holds no heightmap.raw");
  temp.WriteFile("terrain/heightmap.raw", {1});
  EXPECT_EQ(Form1::NotADataFolder(folder.string()), "holds no ba.jpg");
  // A picture of the wrong kind is held: its reader says what is wrong with it.
  ASSERT_EQ(::mkfifo((folder / "ba.jpg").c_str(), 0600), 0);
  EXPECT_EQ(Form1::NotADataFolder(folder.string()), "");
  EXPECT_EQ(Form1::NotADataFolder((folder / "heightmap.raw").string()), "is not a folder (it is a regular file)");
}

// The search skips a folder another user could have filled: writable by
// others (itself or its parent, sticky or not; above them, unless sticky) or
// owned by another user, links followed. The reason names the folder at fault.
TEST(DataPlacesTest, TheSearchSkipsFoldersOthersCanWrite) {
  namespace fs = std::filesystem;
  const test::TempFolder temp("data-places");
  const fs::path& dir = temp.dir;
  const auto folder = [&](const std::string& path, mode_t mode) {
    fs::create_directories(dir / path);
    ::chmod((dir / path).c_str(), mode);
  };
  const auto data = [&](const std::string& path) {
    fs::create_directories(dir / path);
    temp.WriteFile(path + "/heightmap.raw", {98});
    temp.WriteFile(path + "/ba.jpg", {0});
  };
  folder("open", 0777);
  data("open/terrain");
  folder("sticky", 01777);
  data("sticky/terrain");
  folder("sticky/mine", 0755);
  data("sticky/mine/terrain");
  folder("open/deep", 0755);
  data("open/deep/terrain");
  data("self/terrain");
  ::chmod((dir / "self/terrain").c_str(), 0777);
  data("fine/terrain");
  fs::create_directory_symlink("open/terrain", dir / "link");
  const bool root = ::geteuid() == 0;
  if (root) {
    data("theirs/terrain");
    EXPECT_EQ(::chown((dir / "theirs").c_str(), 54321, 54321), 0);
  }
  const struct {
    std::string folder, problem;
  } cases[] = {
      {"fine/terrain", ""},
      {"open/terrain", "skipped: " + (dir / "open").string() + " is writable by other users"},
      {"sticky/terrain", "skipped: " + (dir / "sticky").string() + " is writable by other users"},
      {"sticky/mine/terrain", ""},  // a sticky folder above the parent: the parent is this user's
      {"open/deep/terrain", "skipped: " + (dir / "open").string() + " is writable by other users"},
      {"self/terrain", "skipped: " + (dir / "self/terrain").string() + " is writable by other users"},
      {"link", "skipped: " + (dir / "open").string() + " is writable by other users"},
      {"missing/terrain", "does not exist"},
      {"theirs/terrain", root ? "skipped: " + (dir / "theirs").string() + " belongs to another user (uid 54321)" : ""},
  };
  for (const auto& c : cases) {
    if (c.folder.rfind("theirs", 0) == 0 && !root) continue;  // only root gives a folder away
    EXPECT_EQ(Form1::NotASearchedDataFolder((dir / c.folder).string()), c.problem) << c.folder;
  }
  // A folder the user names is taken wherever it lies: only the search is wary.
  EXPECT_EQ(Form1::NotADataFolder((dir / "open/terrain").string()), "");
}

TEST(DataPlacesTest, TheImportKeyChangesWithEveryPartOfTheFilesIdentity) {
  const Form1::FileIdentity base{"/data/dem.tif", 1000, 1700000000, 123456789, 2049, 77};
  const std::string key = Form1::ImportKey(base);
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  EXPECT_EQ(Form1::ImportKey(base), key);
  const struct {
    const char* change;
    void (*apply)(Form1::FileIdentity&);
  } cases[] = {
      {"path", [](Form1::FileIdentity& f) { f.path = "/data/dem2.tif"; }},
      {"size", [](Form1::FileIdentity& f) { f.size += 1; }},
      {"seconds", [](Form1::FileIdentity& f) { f.modifiedSeconds += 1; }},
      {"nanoseconds", [](Form1::FileIdentity& f) { f.modifiedNanoseconds += 1; }},
      {"device", [](Form1::FileIdentity& f) { f.device += 1; }},
      {"inode", [](Form1::FileIdentity& f) { f.inode += 1; }},
  };
  std::set<std::string> keys{key};
  for (const auto& c : cases) {
    Form1::FileIdentity changed = base;
    c.apply(changed);
    EXPECT_TRUE(keys.insert(Form1::ImportKey(changed)).second) << "the same key after a change of " << c.change;
  }
  // Parts that would run together as text: "/a1" and 0 against "/a" and 10.
  EXPECT_NE(Form1::ImportKey({"/a1", 0, 1, 2, 3, 4}), Form1::ImportKey({"/a", 10, 1, 2, 3, 4}));
}

TEST(DataPlacesTest, TheIdentityIsTheCanonicalFilesAndChangesWhenItIsWritten) {
  const test::TempFolder temp("data-places");
  const std::string file = temp.WriteFile("dem.tif", {1, 2, 3});
  std::filesystem::create_symlink(file, temp.dir / "link.tif");
  std::string problem;
  const auto direct = Form1::IdentityOf(file, problem);
  const auto linked = Form1::IdentityOf((temp.dir / "link.tif").string(), problem);
  ASSERT_TRUE(direct && linked) << problem;
  EXPECT_EQ(Form1::ImportKey(*direct), Form1::ImportKey(*linked));
  EXPECT_EQ(direct->size, 3u);
  struct timespec times[2] = {{0, UTIME_OMIT}, {direct->modifiedSeconds, direct->modifiedNanoseconds + 1}};
  if (times[1].tv_nsec >= 1000000000) times[1] = {direct->modifiedSeconds + 1, 0};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto touched = Form1::IdentityOf(file, problem);
  ASSERT_TRUE(touched);
  EXPECT_NE(Form1::ImportKey(*touched), Form1::ImportKey(*direct));
  EXPECT_FALSE(Form1::IdentityOf((temp.dir / "none.tif").string(), problem));
  EXPECT_EQ(problem, "does not exist");
}

}  // namespace
