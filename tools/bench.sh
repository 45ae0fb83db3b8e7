#!/usr/bin/env bash
# Builds and runs the benchmarks under a private Xvfb server (Mesa's llvmpipe).
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=Frame);
# then start-up in the real window is timed against its bare baseline.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

. "$root/tools/xvfb.sh"
start_xvfb
"$build/bin/quarvel_bench" "$@"
"$build/bin/window_startup_bench"
"$build/bin/render_thread_bench"
