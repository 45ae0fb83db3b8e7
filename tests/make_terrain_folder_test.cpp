// Writing the data folder, through the real make_terrain: killed at each
// step, two at once, a full disk, a folder behind a link, a mount inside
// it, files written into it meanwhile, and what reaches the disk when.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DemRasters.h"
#include "StopPoints.h"
#include "TempFolder.h"
#include "import/FolderSwap.h"

namespace {

namespace fs = std::filesystem;

// Far longer than any of these runs takes.
constexpr std::chrono::seconds kPatience{60};

// A make_terrain of its own, with `environment` added to this process's;
// what it prints on either stream goes to `log`.
class Tool {
 public:
  Tool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, fs::path log)
      : log_(std::move(log)) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(MAKE_TERRAIN_EXE)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(MAKE_TERRAIN_EXE, argv.data());
    ::_exit(127);
  }
  ~Tool() {
    if (pid_ > 0 && !ended_) Kill();
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  // Whether it stopped itself at its stop point; false when it ended first.
  bool WaitStopped() {
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    End(status);
    return false;
  }
  // Its exit status, -1 when it did not exit by itself.
  int Wait() {
    if (!ended_) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) == pid_ && WIFSTOPPED(status)) {
      }
      End(status);
    }
    return status_;
  }
  bool Running() {
    int status = 0;
    if (ended_ || ::waitpid(pid_, &status, WNOHANG) == 0) return !ended_;
    End(status);
    return false;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  void Continue() const { ::kill(pid_, SIGCONT); }
  std::string Output() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Waits until it has said `words`; false if it ends or takes too long.
  bool WaitToSay(const std::string& words) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Output().find(words) == std::string::npos) {
      if (!Running() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  void End(int status) {
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path log_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// A folder's entries and what each holds, as its size and a hash of its
// bytes ("folder" for a folder), short enough to print when they differ.
using Contents = std::map<std::string, std::string>;

Contents Read(const fs::path& folder) {
  Contents contents;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string& held = contents[entry.path().filename().string()];
    if (entry.is_directory()) {
      held = "folder";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    held = std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(bytes));
  }
  return contents;
}

std::string Names(const Contents& contents) {
  std::string names;
  for (const auto& [name, held] : contents) names += name + " (" + held.substr(0, held.find(" #")) + ") ";
  return names;
}

class DataFolderWriting : public ::testing::Test {
 protected:
  test::TempFolder folder{"quarvel-folder"};
  fs::path dir = folder.dir;
  fs::path place = dir / "place";  // holds the data folder and, for an instant, what is written beside it
  fs::path out = place / "terrain";

  void SetUp() override {
    // Heights rising eastwards in one raster, southwards in the other.
    test::Raster ramp = test::Cone(21, 0, 0);
    ramp.value = [](int, int c, int) { return 10.0 * c; };
    test::WriteRaster(ramp, "GTiff", dir / "east.tif");
    ramp.value = [](int, int, int r) { return 10.0 * r; };
    test::WriteRaster(ramp, "GTiff", dir / "south.tif");
  }

  int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    Tool tool(arguments, environment, dir / "run.log");
    const int status = tool.Wait();
    said = tool.Output();
    return status;
  }
  std::vector<std::string> Import(const char* raster, const fs::path& into, bool force = true) const {
    std::vector<std::string> arguments{"--dem", (dir / raster).string(), "--out", into.string()};
    if (force) arguments.emplace_back("--force");
    return arguments;
  }
  // The folder as an earlier run left it, a file of the user's in it too;
  // `arguments` wrote it.
  Contents MakeOld(const std::vector<std::string>& arguments) {
    fs::remove_all(place);
    EXPECT_EQ(Run(arguments), 0) << said;
    std::ofstream(out / "notes.txt") << "the user's own notes";
    return Read(out);
  }

  std::string said;
};

// Stopped at each step of the writing and killed there: the folder holds the
// old set or the new one, complete and with the user's file, at that instant
// and after; the next run puts the new set in place and leaves nothing else.
TEST_F(DataFolderWriting, KilledAtAnyStepLeavesTheOldSetOrTheNew) {
  const std::vector<std::string> oldImport = Import("east.tif", out, false), newImport = Import("south.tif", out);
  const std::vector<std::string> oldDefault{"--out", out.string(), "--seed", "1"},
      newDefault{"--out", out.string(), "--seed", "2", "--force"};
  // The new sets as they are made in a folder of their own: an import keeps
  // the sky the folder has, the generated default replaces all three.
  ASSERT_EQ(Run(Import("south.tif", dir / "imported", false)), 0) << said;
  ASSERT_EQ(Run({"--out", (dir / "generated").string(), "--seed", "2"}), 0) << said;
  const Contents imported = Read(dir / "imported"), generated = Read(dir / "generated");

  const struct {
    const char* point;
    bool importing;
    bool replacedBy;  // the new set is in place from this point on
  } cases[] = {
      {"locked", true, false},         {"writing heightmap.raw", true, false},
      {"writing ba.jpg", true, false}, {"written", true, false},
      {"carried", true, false},        {"swapped", true, true},
      {"cleaned", true, true},         {"writing sky.bmp", false, false},
      {"swapped", false, true},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.importing ? "import" : "generated") + ", killed at " + c.point;
    const Contents old = MakeOld(c.importing ? oldImport : oldDefault);
    Contents replaced = old;
    for (const char* name : {"heightmap.raw", "heightmap16.raw", "ba.jpg", "sky.bmp"}) {
      if (!c.importing || std::string(name) != "sky.bmp")
        replaced[name] = (c.importing ? imported : generated).at(name);
    }
    ASSERT_NE(old, replaced) << what;
    const std::vector<std::string>& again = c.importing ? newImport : newDefault;
    {
      Tool tool(again, {std::string(kStopAtVariable) + "=" + c.point}, dir / "stopped.log");
      ASSERT_TRUE(tool.WaitStopped()) << what << ": it did not stop there\n" << tool.Output();
      EXPECT_EQ(Read(out), c.replacedBy ? replaced : old) << what << ", at that instant: " << Names(Read(out));
      tool.Kill();
    }
    EXPECT_EQ(Read(out), c.replacedBy ? replaced : old) << what << ", once killed: " << Names(Read(out));
    ASSERT_EQ(Run(again), 0) << what << "\n" << said;
    EXPECT_EQ(Read(out), replaced) << what << ", after the next run: " << Names(Read(out));
    EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << what << ": left beside it";
  }
}

// The same at instants spread over a whole run, wherever the writing is
// then: between any two of its steps the folder is one set or the other.
TEST_F(DataFolderWriting, KilledAtAnyInstantLeavesTheOldSetOrTheNew) {
  const Contents old = MakeOld(Import("east.tif", out, false));
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(Import("south.tif", dir / "imported", false)), 0) << said;
  const auto run = std::chrono::steady_clock::now() - began;
  Contents replaced = old;
  for (const char* name : {"heightmap.raw", "heightmap16.raw", "ba.jpg"})
    replaced[name] = Read(dir / "imported").at(name);
  constexpr int kKills = 25;
  for (int k = 0; k < kKills; ++k) {
    Tool tool(Import("south.tif", out), {}, dir / "killed.log");
    std::this_thread::sleep_for(run * k / kKills);
    tool.Kill();
    const Contents now = Read(out);
    EXPECT_TRUE(now == old || now == replaced) << "killed after " << k << "/" << kKills << " of a run: " << Names(now);
  }
  ASSERT_EQ(Run(Import("south.tif", out)), 0) << said;
  EXPECT_EQ(Read(out), replaced) << Names(Read(out));
  EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << "left beside it";
}

// Where a filesystem cannot exchange two folders the old one is moved aside
// before the new one takes its name; a run that died between the two leaves
// it aside, and the next puts it back before it writes.
TEST_F(DataFolderWriting, FolderLeftAsideByADeadRunIsPutBack) {
  const Contents old = MakeOld(Import("east.tif", out, false));
  fs::rename(out, place / ".terrain.old-AbC123");
  ASSERT_EQ(Run(Import("south.tif", out)), 0) << said;
  const Contents now = Read(out);
  EXPECT_EQ(now.count("notes.txt"), 1u) << "the old folder was not put back: " << Names(now);
  EXPECT_EQ(now.at("sky.bmp"), old.at("sky.bmp")) << "its sky was not kept";
  EXPECT_NE(now.at("heightmap.raw"), old.at("heightmap.raw"));
  EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << "left beside it";
}

// A second import waits for the first; without --force it then refuses, as
// the files are there by its turn, and with --force it replaces them whole.
TEST_F(DataFolderWriting, SecondImportWaitsForTheFirstAndDecidesThen) {
  for (const bool force : {false, true}) {
    const std::string what = force ? "with --force" : "without --force";
    fs::remove_all(place);
    ASSERT_EQ(Run(Import("south.tif", dir / "second", force)), 0) << said;
    const Contents first = [&] {
      fs::remove_all(dir / "first");
      EXPECT_EQ(Run(Import("east.tif", dir / "first", force)), 0) << said;
      return Read(dir / "first");
    }();
    const Contents second = Read(dir / "second");
    Tool one(Import("east.tif", out, force), {std::string(kStopAtVariable) + "=locked"}, dir / "one.log");
    ASSERT_TRUE(one.WaitStopped()) << what << "\n" << one.Output();
    Tool two(Import("south.tif", out, force), {}, dir / "two.log");
    ASSERT_TRUE(two.WaitToSay("waiting for another make_terrain to finish writing " + out.string())) << what << "\n"
                                                                                                     << two.Output();
    EXPECT_FALSE(fs::exists(out)) << what << ": written while the first holds the folder";
    one.Continue();
    EXPECT_EQ(one.Wait(), 0) << what << "\n" << one.Output();
    if (force) {
      EXPECT_EQ(two.Wait(), 0) << what << "\n" << two.Output();
      EXPECT_EQ(Read(out), second) << what << ": " << Names(Read(out));
    } else {
      EXPECT_EQ(two.Wait(), 2) << what << "\n" << two.Output();
      EXPECT_NE(two.Output().find((out / "heightmap.raw").string() + " already exists; --force replaces it"),
                std::string::npos)
          << two.Output();
      EXPECT_EQ(Read(out), first) << what << ": " << Names(Read(out));
    }
    EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << what << ": left beside it";
  }
}

// A disk that fills up: the system's reason, status 1, and the folder as it was.
TEST_F(DataFolderWriting, FullDiskSaysSoAndLeavesTheFolderAsItWas) {
  const Contents old = MakeOld(Import("east.tif", out, false));
  const std::vector<std::string> fullDisk{"LD_PRELOAD=" FULL_DISK_LIB, "FULL_DISK_BYTES=1000000"};
  EXPECT_EQ(Run(Import("south.tif", out), fullDisk), 1) << said;
  EXPECT_NE(said.find("cannot write " + (out / "heightmap.raw").string() + ": No space left on device"),
            std::string::npos)
      << said;
  EXPECT_EQ(Read(out), old) << Names(Read(out));
  EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << "left beside it";

  const fs::path fresh = dir / "fresh" / "terrain";
  EXPECT_EQ(Run({"--out", fresh.string()}, fullDisk), 1) << said;
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  EXPECT_EQ(Names(Read(fresh.parent_path())), "") << "a folder half made";
}

// A data folder that is a link to one elsewhere: the folder it names gets
// the new set, and the link stays.
TEST_F(DataFolderWriting, LinkedFolderIsReplacedWhereItLies) {
  const Contents old = MakeOld(Import("east.tif", out, false));
  fs::rename(out, dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", out);
  ASSERT_EQ(Run(Import("south.tif", out)), 0) << said;
  EXPECT_TRUE(fs::is_symlink(out));
  const Contents now = Read(dir / "elsewhere");
  EXPECT_NE(now.at("heightmap.raw"), old.at("heightmap.raw"));
  EXPECT_EQ(now.at("notes.txt"), old.at("notes.txt"));
  EXPECT_EQ(Names(Read(place)), "terrain (folder) ");
}

// The stop points injected into the library itself, in one process: each is
// reached once, in the writing's order, and until the swap the folder holds
// its old set, after it the new one.
TEST_F(DataFolderWriting, HooksSeeEveryStopPointInOrder) {
  const Contents old = MakeOld(Import("east.tif", out, false));
  std::vector<std::string> points;
  std::vector<bool> oldThere;
  maketerrain::WriteHooks hooks;
  hooks.stopAt = [&](const std::string& point) {
    points.push_back(point);
    oldThere.push_back(Read(out) == old);
  };
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  const maketerrain::WriteOutcome written = maketerrain::WriteFilesTogether(
      out, {{"heightmap.raw", maketerrain::IfPresent::kReplace, [&] { return bytes; }}}, hooks);
  ASSERT_TRUE(written.ok()) << written.error;
  const std::vector<std::string> order{"locked", "writing heightmap.raw", "written", "carried", "swapped", "cleaned"};
  EXPECT_EQ(points, order);
  EXPECT_EQ(oldThere, (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_EQ(Read(out).at("notes.txt"), old.at("notes.txt"));
}

// The bytes of a file, as a test writes them.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Take(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `body` in a child with a mount namespace of its own, its mounts
// private, so that what it mounts is seen by it and its children alone and
// goes with it. Returns the body's status, or kNoNamespace when the system
// does not give one (not root, or unshare refused).
constexpr int kNoNamespace = 77;
int InPrivateMounts(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ::_exit(kNoNamespace);
    }
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MountedAt(const fs::path& path) {
  std::ifstream info("/proc/self/mountinfo");
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point && point == path.string()) return true;
  }
  return false;
}

// Another filesystem mounted inside the folder (a tmpfs, or a folder of the
// same disk bound there): the import refuses before it writes anything,
// naming the mount, and the mount and its files stay as they were.
TEST_F(DataFolderWriting, MountInsideTheFolderIsRefusedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a filesystem in a namespace of its own needs root";
  for (const bool bind : {false, true}) {
    const std::string what = bind ? "a bind mount" : "a tmpfs";
    const fs::path stick = out / "stick", elsewhere = dir / "elsewhere", verdict = dir / "verdict";
    MakeOld(Import("east.tif", out, false));
    fs::create_directory(stick);
    fs::create_directories(elsewhere);
    const Contents old = Read(out);
    const int status = InPrivateMounts([&] {
      const int mounted = bind ? ::mount(elsewhere.c_str(), stick.c_str(), nullptr, MS_BIND, nullptr)
                               : ::mount("quarvel-test", stick.c_str(), "tmpfs", 0, "size=1m");
      if (mounted != 0) return kNoNamespace;
      Put(stick / "photo.jpg", "the user's photo");
      Tool tool(Import("south.tif", out), {}, dir / "run.log");
      std::ofstream(verdict) << tool.Wait() << " " << (Take(stick / "photo.jpg") == "the user's photo") << " "
                             << MountedAt(stick) << "\n";
      return 0;
    });
    if (status == kNoNamespace) GTEST_SKIP() << "no private mount namespace here (unshare or mount refused)";
    ASSERT_EQ(status, 0) << what;
    said = Take(dir / "run.log");
    int ran = -1;
    bool photo = false, stillMounted = false;
    std::ifstream(verdict) >> ran >> photo >> stillMounted;
    EXPECT_EQ(ran, 1) << what << "\n" << said;
    EXPECT_NE(said.find("cannot replace " + out.string() + ": " + stick.string() + " is a mount point"),
              std::string::npos)
        << what << "\n"
        << said;
    EXPECT_TRUE(photo) << what << ": the file on the mount is gone";
    EXPECT_TRUE(stillMounted) << what << ": no longer mounted";
    EXPECT_EQ(Read(out), old) << what << ": " << Names(Read(out));
    EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << what << ": left beside it";
  }
}

// Files written into the folder while an import writes it, before and after
// it has carried the folder's files across: a new file, a new folder, a file
// replaced by a rename and one of the set's own rewritten in place are all
// in the folder when it ends, the last in place of the import's, saying so.
TEST_F(DataFolderWriting, FilesWrittenIntoTheFolderMeanwhileAreKept) {
  ASSERT_EQ(Run(Import("south.tif", dir / "imported", false)), 0) << said;
  const Contents imported = Read(dir / "imported");
  for (const char* point : {"written", "carried"}) {
    const std::string what = std::string("written into at ") + point;
    Contents want = MakeOld(Import("east.tif", out, false));
    for (const char* name : {"heightmap.raw", "heightmap16.raw", "ba.jpg"}) want[name] = imported.at(name);
    Tool tool(Import("south.tif", out), {std::string(kStopAtVariable) + "=" + point}, dir / "stopped.log");
    ASSERT_TRUE(tool.WaitStopped()) << what << ": it did not stop there\n" << tool.Output();
    Put(out / "late.txt", "written while it imports");
    fs::create_directory(out / "late");
    Put(out / "late" / "inner.txt", "in a new folder");
    Put(dir / "notes.new", "notes saved by an editor");
    fs::rename(dir / "notes.new", out / "notes.txt");
    Put(out / "heightmap.raw", "the user's own heights");
    const Contents written = Read(out);
    for (const char* name : {"late.txt", "late", "notes.txt", "heightmap.raw"}) want[name] = written.at(name);
    tool.Continue();
    EXPECT_EQ(tool.Wait(), 0) << what << "\n" << tool.Output();
    EXPECT_EQ(Read(out), want) << what << ": " << Names(Read(out));
    EXPECT_EQ(Take(out / "late" / "inner.txt"), "in a new folder") << what;
    EXPECT_NE(tool.Output().find("kept " + (out / "heightmap.raw").string() + ", written there while"),
              std::string::npos)
        << what << "\n"
        << tool.Output();
    EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << what << ": left beside it";
  }
}

// Whether this filesystem exchanges two folders in one rename.
bool CanExchange(const fs::path& where) {
  fs::create_directories(where / "a");
  fs::create_directories(where / "b");
  const bool can = ::renameat2(AT_FDCWD, (where / "a").c_str(), AT_FDCWD, (where / "b").c_str(), RENAME_EXCHANGE) == 0;
  fs::remove_all(where);
  return can;
}

// An import into a folder that is there, with every call that reaches the
// disk logged in order (sync_log.cpp), one call a line.
class SyncedWriting : public DataFolderWriting {
 protected:
  std::vector<std::string> LoggedImport() {
    MakeOld(Import("east.tif", out, false));
    const fs::path log = dir / "sync.log";
    EXPECT_EQ(Run(Import("south.tif", out), {"LD_PRELOAD=" SYNC_LOG_LIB, "SYNC_LOG=" + log.string()}), 0) << said;
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The line that put the new folder in the old one's place, by exchange or
  // by the second of two renames, and the new folder's name then.
  std::size_t PutInPlace(const std::vector<std::string>& lines, fs::path& made) const {
    const std::string prefix = (place / ".terrain.new-").string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::istringstream fields(lines[i]);
      std::string call, flags, from, to, result = "0";
      fields >> call;
      if (call == "renameat2") fields >> flags;
      fields >> from >> to >> result;
      const bool exchange = call == "renameat2" && flags == std::to_string(RENAME_EXCHANGE);
      if ((exchange || call == "rename") && from.starts_with(prefix) && to == out.string() && result == "0") {
        made = from;
        return i;
      }
    }
    return lines.size();
  }
  static std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

// Each new file and the new folder are synced before the folder takes the
// old one's place: a crash then leaves the new set whole on the disk, never
// a folder of empty files.
TEST_F(SyncedWriting, EveryNewFileAndTheFolderAreSyncedBeforeTheyTakeItsPlace) {
  const std::vector<std::string> lines = LoggedImport();
  fs::path made;
  const std::size_t swap = PutInPlace(lines, made);
  ASSERT_LT(swap, lines.size()) << "the new folder never took the old one's place:\n" << Text(lines);
  for (const fs::path& synced : {made / "heightmap.raw", made / "ba.jpg", made}) {
    const auto before = lines.begin() + static_cast<std::ptrdiff_t>(swap);
    const bool found = std::any_of(lines.begin(), before, [&](const std::string& line) {
      return line == "fsync " + synced.string() || line == "fdatasync " + synced.string();
    });
    EXPECT_TRUE(found) << synced << " was not synced before the swap:\n" << Text(lines);
  }
}

// Where the filesystem can exchange two folders (this test's disk can) the
// new one takes the old one's place in that one step, and the old one is
// never moved aside, which would leave no folder for an instant.
TEST_F(SyncedWriting, FoldersAreExchangedWhereTheFilesystemCan) {
  if (!CanExchange(dir / "probe")) GTEST_SKIP() << "this filesystem cannot exchange two folders";
  const std::vector<std::string> lines = LoggedImport();
  fs::path made;
  const std::size_t swap = PutInPlace(lines, made);
  ASSERT_LT(swap, lines.size()) << Text(lines);
  EXPECT_TRUE(lines[swap].starts_with("renameat2 " + std::to_string(RENAME_EXCHANGE) + " ")) << Text(lines);
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.starts_with("rename " + out.string() + " ")) << "moved aside:\n" << Text(lines);
  }
}

// What a killed run left beside the folder is cleared only by the run that
// holds the lock: while one run writes (its new folder beside the old one),
// a second waits without touching it, or a killed run's leftover.
TEST_F(DataFolderWriting, LeftoversAreClearedOnlyOnceTheLockIsHeld) {
  MakeOld(Import("east.tif", out, false));
  Tool one(Import("south.tif", out), {std::string(kStopAtVariable) + "=written"}, dir / "one.log");
  ASSERT_TRUE(one.WaitStopped()) << one.Output();
  // As if a run had been killed since the first cleared beside the folder.
  const fs::path dead = place / ".terrain.new-dead01";
  fs::create_directory(dead);
  Put(dead / "heightmap.raw", "half written by a killed run");
  std::map<fs::path, Contents> beside;
  for (const auto& entry : fs::directory_iterator(place)) {
    if (entry.path() != out && entry.is_directory()) beside[entry.path()] = Read(entry.path());
  }
  ASSERT_EQ(beside.size(), 2u) << "the writing's new folder and the leftover: " << Names(Read(place));
  Tool two(Import("east.tif", out), {}, dir / "two.log");
  ASSERT_TRUE(two.WaitToSay("waiting for another make_terrain")) << two.Output();
  for (const auto& [left, held] : beside) {
    EXPECT_TRUE(fs::exists(left) && Read(left) == held) << left << " was touched by the run that waits";
  }
  one.Continue();
  EXPECT_EQ(one.Wait(), 0) << one.Output();
  EXPECT_EQ(two.Wait(), 0) << two.Output();
  EXPECT_EQ(Names(Read(place)), "terrain (folder) ") << "left beside it";
}

}  // namespace
