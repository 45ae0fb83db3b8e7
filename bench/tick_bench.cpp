// The frame tick's own work besides the frame: key polling, the read-outs, the
// ground query, the clock and the counter, in the real window.
#include <benchmark/benchmark.h>

#include "app/Form1.h"
#include "app/Window.h"
#include "base/ObjectTable.h"
#include "gl/OGL1.h"

namespace {

// With no GL context the frame's GL calls reach no driver, so what remains is
// the tick's work plus the frame's few reads of the panel: an upper bound.
void BM_TickOutsideFrame(benchmark::State& state) {
  Form1::Window window(Form1::Window::Timers::Held);
  window.show();
  Form1::Started = 1;
  Motor::KeysActive = 1;
  Motor::Obj[0] = {0.0f, -172.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f};
  OGL1::GLhRC = 0;
  for (auto _ : state) Form1::Timer1_Timer();
  Form1::Started = 0;
}
BENCHMARK(BM_TickOutsideFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
