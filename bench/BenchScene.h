// BenchScene.h - the default data folder and a view to draw it in.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>

#include "GLTestPanel.h"

namespace bench {

namespace fs = std::filesystem;

// Works from the folder that holds terrain/, as the viewer does.
class DataFolder {
 public:
  DataFolder() : old_(fs::current_path()) {
    const fs::path data = QUARVEL_DEFAULT_DATA;
    ok_ = fs::exists(data / "heightmap.raw") && fs::exists(data / "ba.jpg") && fs::exists(data / "sky.bmp");
    if (ok_) fs::current_path(data.parent_path());
  }
  ~DataFolder() { fs::current_path(old_); }
  bool ok() const { return ok_; }
  std::string folder() const { return fs::current_path().string(); }

 private:
  fs::path old_;
  bool ok_ = false;
};

// A view working from the default data's folder; a benchmark without the
// data is skipped with the reason.
class SceneView {
 public:
  explicit SceneView(benchmark::State& state) {
    if (!data_.ok()) {
      state.SkipWithError("no default data; build the project first");
      return;
    }
    panel.folder = data_.folder();
  }
  bool ok() const { return data_.ok(); }

 private:
  DataFolder data_;  // entered before the panel exists, left after it is gone

 public:
  test::GLTestPanel panel;
};

}  // namespace bench
