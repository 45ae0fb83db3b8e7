// Terminal.cpp - the progress line of a slow step, and the progress lines.
#include "Terminal.h"

#include <unistd.h>

#include <string>

namespace {

constexpr int kTicks = 40;  // a dot each, every fourth a multiple of 10 %
constexpr std::chrono::seconds kShownAfter{1};

}  // namespace

TerminalSteps::TerminalSteps(std::FILE* to) : to_(to), terminal_(to != nullptr && isatty(fileno(to))) {}

void TerminalSteps::operator()(const maketerrain::StepProgress& step) {
  using State = maketerrain::StepProgress::State;
  if (!terminal_) return;
  switch (step.state) {
    case State::kBegun:
      start_ = std::chrono::steady_clock::now();
      ticks_ = -1;
      return;
    case State::kGoing: Show(step.label, step.part); return;
    case State::kDone:
    case State::kFailed:
      // A step that fails after showing its progress ends the line, so the
      // message that says why stands on a line of its own.
      if (ticks_ < 0) return;
      if (step.state == State::kDone) Show(step.label, 1.0);
      std::fputs(step.state == State::kDone ? " - done.\n" : "\n", to_);
      ticks_ = -1;
      return;
  }
}

void TerminalSteps::Show(const char* label, double part) {
  if (ticks_ < 0) {
    if (std::chrono::steady_clock::now() - start_ < kShownAfter) return;
    std::fprintf(to_, "%s: 0", label);
    ticks_ = 0;
  }
  for (const int upTo = static_cast<int>(part * kTicks); ticks_ < upTo;) {
    ++ticks_;
    if (ticks_ % 4 == 0) std::fprintf(to_, "%d", ticks_ / 4 * 10);
    else std::fputc('.', to_);
  }
  std::fflush(to_);
}

std::function<void(double)> ProgressLines(std::FILE* to) {
  return [to, last = std::string()](double done) mutable {
    char line[16];
    std::snprintf(line, sizeof line, "%.3f\n", done);
    if (last == line) return;
    last = line;
    std::fputs(line, to);
    std::fflush(to);
  };
}
