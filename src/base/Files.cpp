// Files.cpp - regular-file checks and bounded reads on POSIX descriptors.
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace Files {
namespace {

// What a file of this mode is, for a report that it is not what was looked for.
std::string KindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return {};
}

std::string KindProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "is a directory";
  const std::string kind = KindName(mode);
  return kind.empty() ? "is not a regular file" : "is not a regular file (it is " + kind + ")";
}

std::string SystemProblem(const char* what, int error) {
  if (error == ENOENT) return "does not exist";
  return std::string(what) + ": " + std::strerror(error);
}

// Where the file ends now (`fallback` if that cannot be told), for a read
// that found the end before its last byte.
std::string EndedEarly(int fd, std::uint64_t fallback, std::uint64_t offset, std::size_t count) {
  struct stat st {};
  const std::uint64_t end = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : fallback;
  return "ended at byte " + std::to_string(end) + ", before the " + std::to_string(count) + " bytes from offset " +
         std::to_string(offset);
}

}  // namespace

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool RegularFile::ReadAt(std::uint64_t offset, void* into, std::size_t count, std::string& problem) const {
  // No file reaches past the largest offset, and pread would take one beyond
  // it as negative: such a read ends like any other past the end.
  constexpr std::uint64_t MaxOffset = std::numeric_limits<off_t>::max();
  if (offset > MaxOffset || count > MaxOffset - offset) {
    problem = EndedEarly(fd_, size_, offset, count);
    return false;
  }
  auto* out = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      problem = SystemProblem("cannot be read", errno);
      return false;
    }
    if (got == 0) {
      // The file shrank since it was opened, or the caller asked past its end.
      problem = EndedEarly(fd_, offset + done, offset, count);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::string NotARegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SystemProblem("cannot be examined", errno);
  return KindProblem(st.st_mode);
}

std::string NotAUsableFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SystemProblem("cannot be opened", errno);
  if (!S_ISDIR(st.st_mode)) {
    const std::string kind = KindName(st.st_mode);
    return kind.empty() ? "is not a folder" : "is not a folder (it is " + kind + ")";
  }
  // Its files are opened by name, which takes the right to search it, not to
  // list it; AT_EACCESS asks for the rights the open itself would have.
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) return SystemProblem("cannot be opened", errno);
  return {};
}

std::optional<RegularFile> OpenRegularFile(const std::string& path, std::string& problem) {
  problem = NotARegularFile(path);
  if (!problem.empty()) return std::nullopt;
  return OpenAndCheck(path, problem);
}

std::optional<RegularFile> OpenAndCheck(const std::string& path, std::string& problem) {
  // O_NONBLOCK: should a FIFO take the file's place after the check, opening
  // it returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    problem = SystemProblem("cannot be opened", errno);
    return std::nullopt;
  }
  RegularFile file(fd, 0);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = SystemProblem("cannot be examined", errno);
    return std::nullopt;
  }
  problem = KindProblem(st.st_mode);
  if (!problem.empty()) return std::nullopt;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::uint64_t maxBytes,
                                                       std::string& problem) {
  std::optional<RegularFile> file = OpenRegularFile(path, problem);
  if (!file) return std::nullopt;
  const std::uint64_t want = file->size() < maxBytes ? file->size() : maxBytes;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(want));
  if (!file->ReadAt(0, bytes.data(), bytes.size(), problem)) return std::nullopt;
  return bytes;
}

}  // namespace Files
