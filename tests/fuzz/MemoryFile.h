// MemoryFile.h - one in-memory file for a fuzz target's whole run, given each
// input as its whole content and opened by name like a file on disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

struct MemoryFile {
  int fd = -1;
  std::string path;  // /proc/self/fd/N
};

inline const MemoryFile& TheFile(const char* name) {
  static const MemoryFile file = [name] {
    MemoryFile f;
    f.fd = ::memfd_create(name, MFD_CLOEXEC);
    if (f.fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    f.path = "/proc/self/fd/" + std::to_string(f.fd);
    return f;
  }();
  return file;
}

inline void Fill(const MemoryFile& file, const std::uint8_t* data, std::size_t size) {
  // Straight to the new size, not through 0: the pages both sizes share are
  // kept, and freeing and allocating them is what slows parallel workers most.
  if (::ftruncate(file.fd, static_cast<off_t>(size)) != 0) {
    std::perror("ftruncate");
    std::abort();
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
    if (wrote <= 0) {
      std::perror("pwrite");
      std::abort();
    }
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace fuzz
