// SlowStep.h - the progress of the import's slow steps, each as its share of
// the whole import and as a step of its own.
#pragma once

#include <cpl_port.h>

#include "import/DemImport.h"

namespace maketerrain::dem {

// The share of the whole import that each step with a progress of its own
// stands for: where it begins and where it ends, of 1.
struct Share {
  double from, to;
};
inline constexpr Share kReadingShare{0.0, 0.4};
inline constexpr Share kWarpingShare{0.4, 0.65};
inline constexpr Share kFillingShare{0.65, 0.8};
inline constexpr Share kImageReadingShare{0.8, 0.85};
inline constexpr Share kImageWarpingShare{0.85, 0.9};
inline constexpr double kPaintedShare = 0.9;  // the ground picture made; then the files are written

// One slow step: told begun when made, then as GDAL reports, then ended.
class SlowStep {
 public:
  SlowStep(const ImportProgress& progress, const char* label, Share share);
  void Show(double done);  // `done` of the step, as GDAL says it: NaN and overshoot too
  void Finish(bool done);

 private:
  void Tell(StepProgress::State state, double part) const;

  const ImportProgress& progress_;
  const char* label_;
  Share share_;
};

// GDAL's progress callback for a SlowStep in `data`; never cancels.
int CPL_STDCALL ShowWhenSlow(double done, const char* message, void* data);

}  // namespace maketerrain::dem
