// tsan_fork.cpp - preloaded into the ThreadSanitizer test runs: a clone()
// that shares the parent's memory (Qt's QProcess starts its children so, with
// vfork semantics) becomes a fork(), which ThreadSanitizer knows. A child run
// in the parent's memory runs the sanitizer's hooks on the parent's own
// thread state, and later reports then name stack slots that are long gone.
// The parent still waits until the child has started its program, and still
// gets the child's pidfd. Built by tools/test.sh; nothing here runs in the
// program itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdarg>
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list ap;
  va_start(ap, arg);
  void* ptid = va_arg(ap, void*);
  void* tls = va_arg(ap, void*);
  void* ctid = va_arg(ap, void*);
  va_end(ap);
  if ((flags & CLONE_VM) && !(flags & CLONE_THREAD)) {
    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[0]);
      _exit(fn(arg));
    }
    close(gate[1]);
    if (pid < 0) {
      close(gate[0]);
      return -1;
    }
    if (flags & CLONE_VFORK) {
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
    }
    close(gate[0]);
    if (flags & CLONE_PIDFD) *static_cast<int*>(ptid) = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return pid;
  }
  using F = int (*)(int (*)(void*), void*, int, void*, ...);
  static F real = reinterpret_cast<F>(dlsym(RTLD_NEXT, "clone"));
  return real(fn, stack, flags, arg, ptid, tls, ctid);
}
