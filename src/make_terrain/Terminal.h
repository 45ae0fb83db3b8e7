// Terminal.h - the import's progress as make_terrain shows it: a slow step's
// on a terminal, shown once the step has taken a second, as "reading:
// 0...10...20 ... 100 - done." (where the stream is a file or a pipe, nothing
// is shown); and the whole import's for a program, as lines of numbers.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>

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

// The share of the import done, 0..1, written to `to` one number a line with
// three decimals, each line flushed; a share that would repeat the last line
// is not written.
std::function<void(double)> ProgressLines(std::FILE* to);
