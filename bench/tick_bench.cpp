// The frame tick's own work besides the frame: key polling, the read-outs, the
// ground query, the clock and the counter, in the real window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <QWindow>

#include <memory>

#include "app/Form1.h"
#include "app/MapView.h"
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

// The map's share of a tick: the marks found and compared with those drawn;
// with the eye moving a few map pixels each time, the repaint too, at once.
void BM_MapEye(benchmark::State& state) {
  Form1::MapView map(nullptr);
  map.resize(160, 160);
  QImage ground(1024, 1024, QImage::Format_RGB32);
  ground.fill(Qt::darkGreen);
  map.ShowScene(ground, Format::SampleArea{});
  map.show();
  // A repaint draws only once the map is on the screen.
  for (int wait = 0; wait < 200 && (map.windowHandle() == nullptr || !map.windowHandle()->isExposed()); ++wait) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  if (!map.windowHandle()->isExposed()) state.SkipWithError("the map never reached the screen");
  const bool moving = state.range(0) != 0;
  Form1::MapEye eye{Motor::ViewerStart, 4.0f / 3.0f, 0.0f};
  constexpr float Step = 40.0f, Turn = 600.0f;  // world units: a few map pixels; back before the edge
  for (auto _ : state) {
    if (moving) eye.viewer.x = eye.viewer.x > Turn ? -Turn : eye.viewer.x + Step;
    map.ShowEye(eye);
    if (moving) map.repaint();
  }
}
BENCHMARK(BM_MapEye)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
