// The frame tick's own work besides the frame: key polling, the read-outs, the
// ground query, the clock and the counter, in the real window.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/Form1.h"
#include "app/Window.h"
#include "engine/Motor.h"
#include "engine/Scene.h"

namespace {

// The window's context is never made, so the frame's GL calls reach no
// driver, and the scene is flat ground with no lists (a frame calls none):
// what remains is the tick's work plus the frame's few reads of the
// window's state: an upper bound.
void BM_TickOutsideFrame(benchmark::State& state) {
  Form1::Window window(Form1::Window::Timers::Held);
  window.show();
  Form1::Started = 1;
  Motor::Flight& flight = window.state.flight;
  flight.KeysActive = 1;
  flight.Obj[0] = Motor::ViewerStart;
  window.state.scene = std::make_unique<Motor::Scene>();
  for (auto _ : state) Form1::Timer1_Timer();
  Form1::Started = 0;
}
BENCHMARK(BM_TickOutsideFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
