// full_disk.cpp - a disk that fills up, for the tests of what make_terrain
// says when it cannot write: preloaded (LD_PRELOAD) into the real executable,
// it lets the process write FULL_DISK_BYTES bytes into regular files and then
// fails every write into one with ENOSPC, as a full filesystem does. Writes
// into pipes and terminals (the messages) pass.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

std::atomic<long long> room{-1};  // bytes left; -1 until the variable is read

bool IntoAFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
  if (room.load() < 0) {
    const char* bytes = std::getenv("FULL_DISK_BYTES");
    room = bytes != nullptr ? std::atoll(bytes) : 0;
  }
  if (!IntoAFile(fd)) return real(fd, data, size);
  const long long left = room.load();
  if (left <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t allowed = size < static_cast<size_t>(left) ? size : static_cast<size_t>(left);
  const ssize_t wrote = real(fd, data, allowed);
  if (wrote > 0) room -= wrote;
  return wrote;
}
