// ToolRun.h - runs the built make_terrain (or another command) with a command
// line and keeps its exit status and everything it printed, on either stream.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace test {

struct ToolRun {
  int status;  // -1 when it did not exit by itself
  std::string output;
};

// `command` is shell text: quote paths in it.
inline ToolRun RunCommand(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  return {status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The same, run without a shell, with the peak resident memory of
// make_terrain alone as the kernel counted it.
struct MeasuredRun {
  ToolRun run;
  long peakKilobytes = 0;
};

inline MeasuredRun RunMakeTerrainMeasured(std::vector<std::string> arguments) {
  std::string exe = MAKE_TERRAIN_EXE;
  std::vector<char*> argv{exe.data()};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {{-1, "no pipe"}, 0};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {{-1, output}, 0};
  return {{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output}, usage.ru_maxrss};
}

inline ToolRun RunMakeTerrain(const std::string& arguments) {
  return RunCommand("'" MAKE_TERRAIN_EXE "' " + arguments);
}

}  // namespace test
