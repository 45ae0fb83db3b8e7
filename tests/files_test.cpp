// Regular-file checks and bounded reads for the data readers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "base/Files.h"

namespace {

namespace fs = std::filesystem;

// Puts real files, links, FIFOs, sockets and folders into a temporary folder and checks what the
// functions in Files return or say about them. GoogleTest builds a new fixture for each test, so
// no test sees another's files. Calls that might block, or that must run without root's rights, go
// through test::RunInChild, which brings the child's answer back as one string. The refusals are
// compared word for word, so rewording a message in Files means changing the tables here as well.
class FilesTest : public ::testing::Test {
 protected:
  test::TempFolder folder{"quarvel-files"};
  // Declared after folder because members are initialised in the order of their declaration, and
  // this reference is bound to one of folder's own members.
  const fs::path& dir = folder.dir;

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return folder.WriteFile(name, bytes);
  }
  // Byte k is k * 7 + 1 modulo 256: 1, 8, 15 and so on up to 253 at k = 36, then 4 at k = 37. As 7
  // and 256 share no factor, no value repeats within 256 bytes, so a read from a slightly wrong
  // offset gives different bytes.
  static std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(k * 7 + 1);
    return b;
  }
  // What each of the three entry points says about `path`, one line each.
  static std::string Verdicts(const std::string& path) {
    std::string opened, read;
    // Both calls stand in statements of their own so that their messages are filled in before the
    // return expression reads them; the operands of + have no fixed order of evaluation.
    const bool open = Files::OpenRegularFile(path, opened).has_value();
    const bool got = Files::ReadFileBytes(path, 100, read).has_value();
    return Files::NotARegularFile(path) + "\n" + (open ? "opened" : opened) + "\n" + (got ? "read" : read);
  }
};

// Run in a child: a FIFO that nobody writes would block an ordinary open for
// good, and the test would hang instead of failing.
TEST_F(FilesTest, AnythingButARegularFileIsRefusedAtOnceSayingWhatItIs) {
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = (dir / "socket").string();
  // No listen or connect follows: binding the socket to a path is enough to create its entry in
  // the folder.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaves the last byte of the zeroed sun_path alone, so the name stays terminated. The socket's
  // path has to fit in that array, as a longer one would be cut and bound under another name.
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(fifo, dir / "link-to-fifo");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  const struct {
    std::string path, problem;
  } cases[] = {
      {(dir / "missing").string(), "does not exist"},
      {(dir / "dangling").string(), "does not exist"},
      {dir.string(), "is a directory"},
      {fifo, "is not a regular file (it is a FIFO)"},
      {(dir / "link-to-fifo").string(), "is not a regular file (it is a FIFO)"},
      {"/dev/null", "is not a regular file (it is a character device)"},
      {socket, "is not a regular file (it is a socket)"},
  };
  for (const auto& c : cases) {
    // The same text is expected three times, once for each entry point. A child that gives no
    // answer yields an empty optional, which equals no string, so it fails here too.
    EXPECT_EQ(test::RunInChild([&] { return Verdicts(c.path); }), c.problem + "\n" + c.problem + "\n" + c.problem)
        << c.path;
  }
  ::close(fd);
}

// The open after the first look, as when a FIFO took the file's place in
// between: it must not wait for a writer. In a child that an alarm ends after
// a second, so an open that waits fails the test instead of hanging the run.
TEST_F(FilesTest, TheOpenAndCheckStepRefusesAFifoWithNoWriterWithinASecond) {
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  constexpr unsigned PatienceSeconds = 1;
  SCOPED_TRACE("a child ended by SIGALRM (status 14) was still waiting in the open");
  // The alarm is set inside the child, so SIGALRM's default action ends the child and not the test
  // run.
  EXPECT_EQ(test::RunInChild([&] {
              ::alarm(PatienceSeconds);
              std::string problem;
              return Files::OpenAndCheck(fifo, problem) ? std::string("opened") : problem;
            }),
            std::string("is not a regular file (it is a FIFO)"));
}

TEST_F(FilesTest, AFileItsUserMayNotReadCannotBeOpened) {
  const std::string secret = Write("secret", Pattern(10));
  fs::permissions(secret, fs::perms::none);
  // Other users get the right to search the folder, so that the refusal comes from the file's own
  // mode and not from the way to it.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Root could read the file whatever its mode, so the child gives up root first. The expected
  // text begins with an empty line because looking at a file's type needs no right to read it; the
  // two calls that open it are refused.
  EXPECT_EQ(test::RunInChild(
                [&] { return test::BecomeUnprivileged() ? Verdicts(secret) : std::string("cannot give up root"); }),
            "\ncannot be opened: Permission denied\ncannot be opened: Permission denied");
}

TEST_F(FilesTest, ALinkToARegularFileIsFollowed) {
  const std::vector<std::uint8_t> bytes = Pattern(300);
  fs::create_symlink(Write("target", bytes), dir / "link");
  const std::string link = (dir / "link").string();
  // Starts with text in it to show that a successful open empties the message.
  std::string problem = "stale";
  EXPECT_EQ(Files::NotARegularFile(link), "");
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(link, problem);
  ASSERT_TRUE(file) << problem;
  EXPECT_EQ(problem, "");
  EXPECT_EQ(file->size(), 300u);
  EXPECT_EQ(Files::ReadFileBytes(link, 1000, problem), bytes);
}

TEST_F(FilesTest, ReadFileBytesReadsTheFirstMaxBytesAtMost) {
  const std::vector<std::uint8_t> bytes = Pattern(1000);
  const std::string path = Write("file", bytes);
  // The limits lie at nothing, one byte, just below, at and just above the file's 1000 bytes. The
  // largest 64-bit value would expose a reader that allocates its limit instead of what the file
  // holds.
  for (std::uint64_t maxBytes : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{999}, std::uint64_t{1000},
                                 std::uint64_t{1001}, std::numeric_limits<std::uint64_t>::max()}) {
    std::string problem;
    const std::optional<std::vector<std::uint8_t>> got = Files::ReadFileBytes(path, maxBytes, problem);
    ASSERT_TRUE(got) << maxBytes << ": " << problem;
    // Compared in 64 bits before narrowing, so the cast is made just for values below 1000.
    const std::size_t want = maxBytes < bytes.size() ? static_cast<std::size_t>(maxBytes) : bytes.size();
    EXPECT_EQ(*got, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + want)) << maxBytes;
  }
  std::string problem;
  // An empty file is a success with no bytes, which differs from the empty optional of a refusal.
  EXPECT_EQ(Files::ReadFileBytes(Write("empty", {}), 10, problem), std::vector<std::uint8_t>{});
}

TEST_F(FilesTest, ReadAtGivesTheBytesAskedForOrSaysWhereTheFileEnded) {
  const std::vector<std::uint8_t> bytes = Pattern(100);
  std::string problem;
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(Write("file", bytes), problem);
  ASSERT_TRUE(file) << problem;
  constexpr std::uint64_t Last = std::numeric_limits<std::uint64_t>::max();
  // Reading 0 bytes at offset 100, the very end, succeeds. Offset Last - 1 plus 4 wraps round to
  // 2, which a plain test of offset + count against the size would let through, and 1 << 63 turns
  // negative as a signed 64-bit offset.
  const struct {
    std::uint64_t offset;
    std::size_t count;
    const char* problem;  // "" when the bytes are read
  } cases[] = {
      {0, 100, ""},
      {90, 10, ""},
      {100, 0, ""},
      {90, 20, "ended at byte 100, before the 20 bytes from offset 90"},
      {100, 1, "ended at byte 100, before the 1 bytes from offset 100"},
      {1000, 4, "ended at byte 100, before the 4 bytes from offset 1000"},
      {Last - 1, 4, "ended at byte 100, before the 4 bytes from offset 18446744073709551614"},
      {std::uint64_t{1} << 63, 1, "ended at byte 100, before the 1 bytes from offset 9223372036854775808"},
  };
  for (const auto& c : cases) {
    // The extra byte holds a marker that has to survive, after refused reads as well.
    std::vector<std::uint8_t> into(c.count + 1, 0xEE);
    problem.clear();
    const bool read = file->ReadAt(c.offset, into.data(), c.count, problem);
    EXPECT_EQ(problem, c.problem) << c.offset << " + " << c.count;
    EXPECT_EQ(read, *c.problem == '\0') << c.offset << " + " << c.count;
    // For a refused offset such as 1000, bytes.begin() + c.offset would point outside the 100-byte
    // pattern.
    if (read) {
      EXPECT_TRUE(std::equal(into.begin(), into.begin() + c.count, bytes.begin() + c.offset)) << c.offset;
    }
    EXPECT_EQ(into[c.count], 0xEE) << "wrote past the " << c.count << " bytes asked for";
  }
}

TEST_F(FilesTest, AFileThatShrinksAfterOpeningEndsTheReadSayingWhere) {
  const std::string path = Write("file", Pattern(100));
  std::string problem;
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(path, problem);
  ASSERT_TRUE(file) << problem;
  // Cut after the open, so the range 0 to 100 still fits the size the file had then, and the
  // shortfall shows up during the read.
  ASSERT_EQ(::truncate(path.c_str(), 50), 0);
  std::vector<std::uint8_t> into(100);
  EXPECT_FALSE(file->ReadAt(0, into.data(), into.size(), problem));
  EXPECT_EQ(problem, "ended at byte 50, before the 100 bytes from offset 0");
}

// --- the data folder ---

TEST_F(FilesTest, AFolderIsUsableOnlyWhenItIsOneSayingWhatItIsElse) {
  const std::string file = Write("file", Pattern(10)), fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_directory_symlink(dir / "folder", dir / "link-to-folder");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // A link to itself and, below, two links to each other: neither path ever resolves, unlike the
  // dangling link, which leads to a missing name.
  fs::create_symlink(dir / "itself", dir / "itself");
  fs::create_symlink(dir / "there", dir / "here");
  fs::create_symlink(dir / "here", dir / "there");
  const struct {
    std::string path, problem;
  } cases[] = {
      {(dir / "folder").string(), ""},
      {(dir / "link-to-folder").string(), ""},
      {(dir / "missing").string(), "does not exist"},
      {(dir / "dangling").string(), "does not exist"},
      {file, "is not a folder (it is a regular file)"},
      {fifo, "is not a folder (it is a FIFO)"},
      {"/dev/null", "is not a folder (it is a character device)"},
      {(dir / "itself").string(), "cannot be opened: Too many levels of symbolic links"},
      {(dir / "here").string(), "cannot be opened: Too many levels of symbolic links"},
      {file + "/terrain", "cannot be opened: Not a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(Files::NotAUsableFolder(c.path), c.problem) << c.path;
}

// Its files are opened by name: that takes the right to search the folder,
// which a user without it lacks even when the folder may be listed, and which
// is enough without the right to list it. As a user whom the modes bind (not
// root), in a child.
TEST_F(FilesTest, AFolderItsUserMayNotSearchCannotBeOpened) {
  const fs::path searchable = dir / "searchable", readable = dir / "readable", closed = dir / "closed";
  for (const fs::path& f : {searchable, readable, closed / "terrain"}) fs::create_directories(f);
  // Written while the folder still has its default mode, since the modes set below take away the
  // right to create files in it.
  const std::string inside = folder.WriteFile("searchable/heightmap.raw", Pattern(10));
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Both masks cover owner, group and others, so the outcome does not depend on which class the
  // child's user falls into.
  const fs::perms search = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const fs::perms read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(inside, read);
  fs::permissions(searchable, search);
  fs::permissions(readable, read);
  fs::permissions(closed, fs::perms::none);
  const std::optional<std::string> said = test::RunInChild([&] {
    if (!test::BecomeUnprivileged()) return std::string("cannot give up root");
    std::string opened;
    const bool open = Files::OpenRegularFile(inside, opened).has_value();
    return Files::NotAUsableFolder(searchable.string()) + "|" + (open ? "opened" : opened) + "|" +
           Files::NotAUsableFolder(readable.string()) + "|" + Files::NotAUsableFolder(closed.string()) + "|" +
           Files::NotAUsableFolder((closed / "terrain").string());
  });
  // Gives the owner full rights back before the result is checked, as a user other than root could
  // not empty these folders otherwise.
  for (const fs::path& f : {searchable, readable, closed}) fs::permissions(f, fs::perms::owner_all);
  // The empty first field means the folder with search rights alone is usable, and "opened" that
  // its file can be reached by name. The last refusal is for closed/terrain, whose own mode was
  // left alone: its parent bars the way.
  EXPECT_EQ(said,
            "|opened|cannot be opened: Permission denied|cannot be opened: Permission denied|"
            "cannot be opened: Permission denied");
}

}  // namespace
