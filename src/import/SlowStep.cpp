// SlowStep.cpp - a slow step's progress handed to the listeners.
#include "SlowStep.h"

#include <algorithm>

namespace maketerrain::dem {

// Keeps a reference to `progress` and the bare `label` pointer, so both must outlive the step.
SlowStep::SlowStep(const ImportProgress& progress, const char* label, Share share)
    : progress_(progress), label_(label), share_(share) {
  Tell(StepProgress::State::kBegun, 0);
}

void SlowStep::Show(double done) {
  const double part = done > 0 ? std::min(done, 1.0) : 0.0;  // NaN too
  // Maps the step's part into its share of the import: warping (0.4 to 0.65) half done gives
  // 0.525.
  if (progress_.done) progress_.done(share_.from + part * (share_.to - share_.from));
  Tell(StepProgress::State::kGoing, part);
}

void SlowStep::Finish(bool done) {
  // A failed step leaves the whole import's progress at its last value; only the step's listener
  // hears of it.
  if (done && progress_.done) progress_.done(share_.to);
  Tell(done ? StepProgress::State::kDone : StepProgress::State::kFailed, done ? 1.0 : 0.0);
}

void SlowStep::Tell(StepProgress::State state, double part) const {
  if (progress_.step) progress_.step(StepProgress{label_, state, part});
}

int CPL_STDCALL ShowWhenSlow(double done, const char*, void* data) {
  static_cast<SlowStep*>(data)->Show(done);
  // FALSE would make GDAL cancel the operation.
  return TRUE;
}

}  // namespace maketerrain::dem
