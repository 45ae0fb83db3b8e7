#!/usr/bin/env bash
# Installs what is missing, checks the C++ formatting (tools/format.sh), builds
# everything and runs every test. The main build is strict: -Wpedantic
# -Wconversion -Wshadow on top of -Wall -Wextra, and any warning fails it. The run command (tools/run.sh) shares that build
# and keeps whatever it was configured with, so the two never rebuild each
# other's objects. The tests that need a display run under an Xvfb server that
# this script starts itself.
# The GoogleTest and Qt Test binaries (the file readers, the GL layer, the
# window) run a second time in a build with AddressSanitizer and UBSan, each
# under an X server of its own and all at once, so an out-of-bounds access, an
# undefined operation or a leak fails them. Leaks inside the GL driver and
# libdbus are ignored by name (tests/support/lsan.supp); tests/support/keep_loaded.cpp keeps
# the driver loaded until the leak check, so it can be named.
# Each fuzz target (the sky's bitmap reader, the ground picture's decoder,
# the import's height mapping) is then fuzzed for 45 s (tools/fuzz.sh TARGET
# runs longer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}
asan=${QUARVEL_ASAN_BUILD:-$root/build-asan}
tsan=${QUARVEL_TSAN_BUILD:-$root/build-tsan}
fuzz=${QUARVEL_FUZZ_BUILD:-$root/build-fuzz}
fuzz_seconds=45
fuzz_targets=(bitmap picture heights)

bash "$root/tools/install-deps.sh"
# Formatting first: it takes a second, and says which files differ.
bash "$root/tools/format.sh" --check
cmake -S "$root" -B "$build" -G Ninja -DQUARVEL_STRICT=ON >/dev/null
cmake --build "$build"
cmake -S "$root" -B "$asan" -G Ninja -DQUARVEL_SANITIZE=ON -DQUARVEL_BENCH=OFF >/dev/null
sanitized=(logic_tests image_tests app_logic_tests gl_tests gl_area_tests window_test view_test accessibility_test drop_picture_test data_source_tests
  whereabouts_test flight_test go_to_tests key_help_test map_test)
cmake --build "$asan" --target "${sanitized[@]}" terrain_data
c++ -shared -fPIC -O2 -o "$asan/keep_loaded.so" "$root/tests/support/keep_loaded.cpp"

. "$root/tools/xvfb.sh"
# The named test binary of the sanitizer build under an X server of its own,
# in the folder ctest runs it in; its output goes to NAME.log there.
# LeakSanitizer's own tracer, which stops the threads for the leak check,
# now and then dies of a signal ("LeakSanitizer has encountered a fatal
# error"): that is no finding, so such a run is made once more. Any report
# of the sanitizers fails as before.
# A test of what reaches assistive technology runs on an accessibility bus,
# as ctest runs it (tests/CMakeLists.txt).
on_accessibility_bus=(accessibility_test)
run_sanitized() (
  start_xvfb
  cd "$asan/tests"
  local try run=(env LD_PRELOAD="$asan/keep_loaded.so" ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
                 LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" "$asan/bin/$1")
  [[ " ${on_accessibility_bus[*]} " != *" $1 "* ]] || run=("$root/tests/support/accessibility_bus.sh" "${run[@]}")
  for try in 1 2; do
    "${run[@]}" >"$1.log" 2>&1 && return 0
    grep -q "LeakSanitizer has encountered a fatal error" "$1.log" || return 1
    echo "$1: LeakSanitizer's tracer died (not a finding); running it again" >&2
    cp "$1.log" "$1.tracer-died.log"
  done
  return 1
)
echo "== ${sanitized[*]} under AddressSanitizer and UBSan"
pids=()
for t in "${sanitized[@]}"; do
  run_sanitized "$t" &
  pids+=($!)
done
failed=()
for i in "${!sanitized[@]}"; do
  wait "${pids[$i]}" || failed+=("${sanitized[$i]}")
done
for t in "${failed[@]}"; do
  echo "--- $t under the sanitizers failed: $asan/tests/$t.log" >&2
  tail -n 60 "$asan/tests/$t.log" >&2
done
[ ${#failed[@]} -eq 0 ]
for t in "${sanitized[@]}"; do
  echo "$t: $(grep -h -E '^\[  PASSED  \]|^Totals:' "$asan/tests/$t.log" | tail -n 1)"
done

# The binaries with threads of their own (the render thread, the import's
# worker, the picture writer, Mesa's) again, built with ThreadSanitizer, all
# at once. The system's libraries are not instrumented: their reports are
# ignored by library name (tests/support/tsan.supp), never one with a frame of ours.
threaded=(logic_tests gl_tests window_test view_test drop_picture_test data_source_tests accessibility_test whereabouts_test
  flight_test)
cmake -S "$root" -B "$tsan" -G Ninja -DQUARVEL_TSAN=ON -DQUARVEL_BENCH=OFF >/dev/null
cmake --build "$tsan" --target "${threaded[@]}" terrain_data
c++ -shared -fPIC -O2 -o "$tsan/keep_loaded.so" "$root/tests/support/keep_loaded.cpp"
c++ -shared -fPIC -O2 -o "$tsan/tsan_fork.so" "$root/tests/support/tsan_fork.cpp" -ldl
tsan_process() {
  local run=(env LD_PRELOAD="$tsan/keep_loaded.so:$tsan/tsan_fork.so"
             TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp second_deadlock_stack=1" "$tsan/bin/$1" "${@:2}")
  [[ " ${on_accessibility_bus[*]} " != *" $1 "* ]] || run=("$root/tests/support/accessibility_bus.sh" "${run[@]}")
  "${run[@]}"
}
run_tsan() (
  start_xvfb
  cd "$tsan/tests"
  if [ "$1" = gl_tests ]; then
    # The sanitizer's deadlock detector counts the locks Mesa's compiler
    # takes on one thread and never sees released; over the whole binary
    # they pass its limit of 64 and it aborts. Each suite gets a process.
    : >"$1.log"
    for suite in $("$tsan/bin/$1" --gtest_list_tests | grep -v '^ ' | tr -d .); do
      tsan_process "$1" --gtest_filter="$suite.*" >>"$1.log" 2>&1 || return 1
    done
  else
    tsan_process "$1" >"$1.log" 2>&1 || return 1
  fi
  # A program that ends with _exit skips the sanitizer's exit status: the log says it.
  ! grep -q "WARNING: ThreadSanitizer" "$1.log"
)
echo "== ${threaded[*]} under ThreadSanitizer"
tsan_start=$SECONDS
pids=()
for t in "${threaded[@]}"; do
  run_tsan "$t" &
  pids+=($!)
done
failed=()
for i in "${!threaded[@]}"; do
  wait "${pids[$i]}" || failed+=("${threaded[$i]}")
done
for t in "${failed[@]}"; do
  echo "--- $t under ThreadSanitizer failed: $tsan/tests/$t.log" >&2
  tail -n 60 "$tsan/tests/$t.log" >&2
done
[ ${#failed[@]} -eq 0 ]
echo "ThreadSanitizer runs: $((SECONDS - tsan_start)) s"

start_xvfb
for target in "${fuzz_targets[@]}"; do
  QUARVEL_FUZZ_BUILD=$fuzz bash "$root/tools/fuzz.sh" "$target" "$fuzz_seconds" "$(nproc)"
done
echo "== all tests"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
