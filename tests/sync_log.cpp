// sync_log.cpp - what a process does to reach the disk, in order: preloaded
// (LD_PRELOAD) into the real make_terrain, it appends a line to the file
// SYNC_LOG for each call, after it returns:
//   fsync PATH / fdatasync PATH   (the path the descriptor has then)
//   rename FROM TO                (only those that succeed)
//   renameat2 FLAGS FROM TO STATUS (STATUS 0, or the errno)
// The paths are those the program passed (make_terrain passes whole ones).
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

void Log(const std::string& line) {
  static const int fd = [] {
    const char* path = std::getenv("SYNC_LOG");
    return path != nullptr ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (fd < 0) return;
  const std::string text = line + "\n";
  const int saved = errno;
  if (::write(fd, text.data(), text.size()) < 0) {
  }
  errno = saved;
}

std::string PathOf(int fd) {
  char path[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
}

template <typename Call>
Call Real(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  const int done = real(fd);
  Log("fsync " + PathOf(fd));
  return done;
}

extern "C" int fdatasync(int fd) {
  static const auto real = Real<int (*)(int)>("fdatasync");
  const int done = real(fd);
  Log("fdatasync " + PathOf(fd));
  return done;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  const int done = real(from, to);
  if (done == 0) Log(std::string("rename ") + from + " " + to);
  return done;
}

extern "C" int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int done = real(fromAt, from, toAt, to, flags);
  const int why = done == 0 ? 0 : errno;
  Log("renameat2 " + std::to_string(flags) + " " + from + " " + to + " " + std::to_string(why));
  errno = why;
  return done;
}
