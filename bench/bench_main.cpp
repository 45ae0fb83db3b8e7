// Google Benchmark inside a QGuiApplication: the benchmarks draw into a real GL window.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
