// ChildProcess.h - running a call in a forked child: a call that blocks for
// good fails its test instead of hanging the run, and what the call costs in
// memory and reading is measured apart from the rest of the tests.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace test {

// Far longer than any of these calls takes; only a call that never returns reaches it.
constexpr std::chrono::seconds ChildPatience{60};

// What `body` returned in a forked child. When the child does not finish in
// time (it is killed) or dies, the test fails and nothing is returned.
inline std::optional<std::string> RunInChild(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "no pipe";
    return std::nullopt;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "no child process";
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(out[0]);
    std::string said;
    try {
      said = body();
    } catch (const std::exception& e) {
      said = std::string("exception: ") + e.what();
    }
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t n = ::write(out[1], said.data() + done, said.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  bool finished = false;
  const auto deadline = std::chrono::steady_clock::now() + ChildPatience;
  for (;;) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0) break;
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      finished = true;
      break;
    }
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (!finished) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!finished) {
    ADD_FAILURE() << "the call had not returned after " << ChildPatience.count() << " s: it blocks";
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the child died (status " << status << ")";
    return std::nullopt;
  }
  return said;
}

// In a child: gives up root, so that file permissions refuse as they refuse a
// user. Returns false when that cannot be done.
inline bool BecomeUnprivileged() {
  constexpr uid_t Nobody = 65534;
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

// One number of this process from a /proc/self file ("VmPeak:", "rchar:").
inline std::uint64_t ProcNumber(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string word;
  while (in >> word) {
    if (word == key) {
      std::uint64_t value = 0;
      in >> value;
      return value;
    }
  }
  return 0;
}

// What a call cost the process: how far its peak address space grew, and
// how many bytes it read from files.
struct Cost {
  std::uint64_t peakGrowthBytes = 0;
  std::uint64_t bytesRead = 0;
  std::string said;  // what the call returned
};

// Runs `body` in a forked child, whose peak address space starts at its size
// when it is forked, so nothing that earlier tests allocated hides the growth.
inline std::optional<Cost> MeasureInChild(const std::function<std::string()>& body) {
  const std::optional<std::string> said = RunInChild([&] {
    const std::uint64_t peak = ProcNumber("/proc/self/status", "VmPeak:");  // kB
    const std::uint64_t read = ProcNumber("/proc/self/io", "rchar:");
    const std::string result = body();
    const std::uint64_t readAfter = ProcNumber("/proc/self/io", "rchar:");
    const std::uint64_t peakAfter = ProcNumber("/proc/self/status", "VmPeak:");
    return std::to_string((peakAfter - peak) * 1024) + " " + std::to_string(readAfter - read) + " " + result;
  });
  if (!said) return std::nullopt;
  Cost cost;
  const std::size_t first = said->find(' '), second = said->find(' ', first + 1);
  cost.peakGrowthBytes = std::stoull(said->substr(0, first));
  cost.bytesRead = std::stoull(said->substr(first + 1, second - first - 1));
  cost.said = said->substr(second + 1);
  return cost;
}

}  // namespace test
