// FakePanel.h - a window stand-in for the units that see it only as a Form1::Panel.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Panel.h"

namespace test {

// Thrown where the program would end, so a test can look at the status.
struct ProgramEnded : std::runtime_error {
  explicit ProgramEnded(int s) : std::runtime_error("program ended"), status(s) {}
  int status;
};

struct Report {
  std::string file, problem;
  bool box;
};

class FakePanel : public Form1::Panel {
 public:
  // The panel's start values; tests change what they need.
  std::map<int, int> scroll{{Form1::LightXBar, 15000}, {Form1::LightYBar, 1000}, {Form1::LightZBar, 1000},
                            {Form1::DayClockBar, 500}, {Form1::FogStartBar, 10}, {Form1::FogEndBar, 30000},
                            {Form1::DiffuseBar, 800},  {Form1::AmbientBar, 800}, {Form1::SpecularBar, 0},
                            {Form1::EmissionBar, 0}};
  std::map<int, int> check{{Form1::TextureCheck, 1}, {Form1::MultiTextureCheck, 1}, {Form1::FixHeightCheck, 0}};
  float picWidth = 553, picHeight = 417;
  std::set<int> keysDown;

  float text16 = 0;
  std::vector<float> shape2Widths;
  int yields = 0;
  std::function<void()> onYield;                           // what the window's events do during a yield
  std::vector<std::pair<std::string, std::string>> boxes;  // text, title
  std::vector<Report> reports;
  std::set<std::string> existing;  // what FileExists answers yes to; empty: ask the disk
  std::string folder = ".";

  FakePanel() { Form1::ThePanel = this; }
  ~FakePanel() override { Form1::ThePanel = nullptr; }

  std::int16_t ScrollValue(int bar) const override { return static_cast<std::int16_t>(scroll.at(bar)); }
  std::int16_t CheckValue(int box) const override { return static_cast<std::int16_t>(check.at(box)); }
  float Pic1ScaleWidth() const override { return picWidth; }
  float Pic1ScaleHeight() const override { return picHeight; }
  void SetText16(float v) override { text16 = v; }
  void SetShape2Width(float twips) override { shape2Widths.push_back(twips); }
  void Yield() override {
    ++yields;
    if (onYield) onYield();
  }
  std::int16_t GetAsyncKeyState(int vk) override { return keysDown.count(vk) ? -32768 : 0; }
  void MessageBox(const std::string& text, const std::string& title) override { boxes.emplace_back(text, title); }
  bool FileExists(const std::string& path) const override;
  std::string ProgramFolder() const override { return folder; }
  void ReportError(const std::string& file, const std::string& problem, bool box) override {
    reports.push_back({file, problem, box});
  }
  [[noreturn]] void End(int status) override { throw ProgramEnded(status); }
};

}  // namespace test

#include <filesystem>
inline bool test::FakePanel::FileExists(const std::string& path) const {
  if (!existing.empty()) return existing.count(path) > 0;
  return std::filesystem::exists(path);
}
