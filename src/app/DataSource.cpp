// DataSource.cpp - paths handed to the viewer.
#include "app/DataSource.h"

#include <filesystem>
#include <system_error>

#include "base/Files.h"

namespace Form1 {

namespace {

// The files a data folder must hold for the viewer to start on it.
constexpr const char* NeededFiles[] = {"heightmap.raw", "ba.jpg"};

}  // namespace

DataChoice OpenDataPath(const std::string& path, const std::function<void(float)>& progress) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return {{}, path + ": " + error.message()};
  const std::string problem = Files::NotAUsableFolder(full.string());
  if (!problem.empty()) return {{}, full.string() + ": " + problem};
  for (const char* name : NeededFiles) {
    if (!std::filesystem::is_regular_file(full / name, error)) {
      return {{}, full.string() + ": not a data folder (it has no " + name + ")"};
    }
  }
  if (progress) progress(1.0f);
  return {full.string(), {}};
}

}  // namespace Form1
