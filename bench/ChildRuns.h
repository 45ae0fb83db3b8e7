// ChildRuns.h - a benchmark's runs in fresh processes of its own, each
// printing its figures as "name value" pairs on standard output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Runs `self --child [mode]` (no mode when null), `prepare` called in the
// child before the exec. Its figures by name, or nothing when it failed or
// printed no `required` figure.
inline std::optional<std::map<std::string, double>> RunChild(const char* self, const char* mode, const char* required,
                                                             const std::function<void()>& prepare = {}) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (prepare) prepare();
    ::execl(self, self, "--child", mode, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::map<std::string, double> figures;
  std::istringstream words(said);
  std::string name;
  double value = 0;
  while (words >> name >> value) figures[name] = value;
  if (figures.count(required) == 0) return std::nullopt;
  return figures;
}

// The viewer looks for terrain/ in the working directory first: a run of the
// real viewer works from the folder that holds `data`, so it takes that one.
inline void WorkBeside(const std::string& data) {
  std::filesystem::current_path(std::filesystem::path(data).parent_path());
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace bench
