// ToolRun.h - runs the built make_terrain (or another command) with a command
// line and keeps its exit status and everything it printed, on either stream.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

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

inline ToolRun RunMakeTerrain(const std::string& arguments) {
  return RunCommand("'" MAKE_TERRAIN_EXE "' " + arguments);
}

}  // namespace test
