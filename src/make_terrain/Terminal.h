// Terminal.h - a slow step's progress on a terminal: shown once the step has
// taken a second, as "reading: 0...10...20 ... 100 - done."; where the stream
// is a file or a pipe, nothing is shown.
#pragma once

#include <chrono>
#include <cstdio>

#include "import/DemImport.h"

class TerminalSteps {
 public:
  explicit TerminalSteps(std::FILE* to);
  void operator()(const maketerrain::StepProgress& step);

 private:
  void Show(const char* label, double part);

  std::FILE* to_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_{};
  int ticks_ = -1;  // of 40; -1 while nothing is shown
};
