#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The main
# build is strict: -Wpedantic -Wconversion -Wshadow on top of -Wall -Wextra,
# and any warning fails it. The run command (tools/run.sh) shares that build
# and keeps whatever it was configured with, so the two never rebuild each
# other's objects. The tests that need a display run under an Xvfb server that
# this script starts itself.
# The tests that read outside data (heightmaps, bitmaps) run a second time in a
# build with AddressSanitizer and UBSan, so an out-of-bounds read fails them.
# The sky bitmap reader is then fuzzed for a minute (tools/fuzz.sh runs longer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}
asan=${QUARVEL_ASAN_BUILD:-$root/build-asan}
fuzz=${QUARVEL_FUZZ_BUILD:-$root/build-fuzz}
fuzz_seconds=60

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DQUARVEL_STRICT=ON >/dev/null
cmake --build "$build"
cmake -S "$root" -B "$asan" -G Ninja -DQUARVEL_SANITIZE=ON -DQUARVEL_BENCH=OFF >/dev/null
cmake --build "$asan" --target logic_tests

. "$root/tools/xvfb.sh"
start_xvfb
echo "== logic tests under AddressSanitizer and UBSan"
ASAN_OPTIONS=detect_leaks=1 "$asan/bin/logic_tests" --gtest_brief=1
QUARVEL_FUZZ_BUILD=$fuzz bash "$root/tools/fuzz.sh" "$fuzz_seconds" "$(nproc)"
echo "== all tests"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
