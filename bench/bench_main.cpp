// Google Benchmark inside a QApplication: the benchmarks draw into a real GL window.
#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
