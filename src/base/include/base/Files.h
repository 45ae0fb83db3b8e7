// Files.h - reading outside files safely: only regular files, never a blocking
// open, never more than the caller asked for.
//
// The file readers of the terrain and GL units go through here, so a FIFO, a
// directory or a device named like a data file is refused with a reason
// instead of hanging or exhausting memory; so is a data folder that is none.
// No Qt, no GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Files {

// A file opened for reading that is known to be a regular file. Move-only;
// closes on destruction.
class RegularFile {
 public:
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The size when it was opened.
  std::uint64_t size() const { return size_; }
  int descriptor() const { return fd_; }

  // Reads exactly `count` bytes from `offset`. On failure `problem` says why
  // ("cannot be read: ..." or "ended at byte N, before the M bytes from offset O").
  bool ReadAt(std::uint64_t offset, void* into, std::size_t count, std::string& problem) const;

 private:
  friend std::optional<RegularFile> OpenAndCheck(const std::string& path, std::string& problem);
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// What `path` is, when it is not a regular file that can be opened: "does not
// exist", "is a directory", "is not a regular file (it is a FIFO)", ... The
// empty string for a regular file (links are followed).
std::string NotARegularFile(const std::string& path);

// What `path` is, when it is not a folder whose files can be opened by name:
// "does not exist", "is not a folder (it is a regular file)", "cannot be
// opened: Too many levels of symbolic links", "cannot be opened: Permission
// denied", ... The empty string for such a folder (links are followed). A
// folder that may be searched but not listed is usable: only its listing is
// refused.
std::string NotAUsableFolder(const std::string& path);

// Opens `path` for reading when it names a regular file. Anything else is
// refused before it is opened, and the open itself cannot block (a FIFO put
// in its place meanwhile is caught by a second look at what was opened).
// Returns nothing and says why in `problem` on failure.
std::optional<RegularFile> OpenRegularFile(const std::string& path, std::string& problem);

// The open-and-check step of OpenRegularFile alone: opens `path` without
// waiting for a writer, whatever it is, and keeps it only when what was
// opened is a regular file (a FIFO is refused at once, as "is not a regular
// file (it is a FIFO)").
std::optional<RegularFile> OpenAndCheck(const std::string& path, std::string& problem);

// The first min(size, maxBytes) bytes of the regular file `path`, in one
// buffer of exactly that size. Returns nothing and says why on failure.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::uint64_t maxBytes,
                                                       std::string& problem);

}  // namespace Files
