#!/usr/bin/env bash
# Counts instructions with callgrind for the ratio targets (start-up against
# its baseline, a full frame against a bare terrain list call, the culled frame
# against the whole one) and prints the ratios. The renderer draws on the
# calling thread so every instruction counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target instruction_probe terrain_data

. "$root/tools/xvfb.sh"
start_xvfb
out=$(mktemp -d)
count() {  # mode, function A, function B
  LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$out/$1" \
    --toggle-collect="$2" --toggle-collect="$3" "$build/bin/instruction_probe" "$1" >/dev/null 2>&1
  local a b
  callgrind_annotate --inclusive=yes "$out/$1" >"$out/$1.txt"
  a=$(awk -v f=":$2 " 'index($0, f) {gsub(",", "", $1); print $1; exit}' "$out/$1.txt")
  b=$(awk -v f=":$3 " 'index($0, f) {gsub(",", "", $1); print $1; exit}' "$out/$1.txt")
  awk -v a="$a" -v b="$b" -v n="$2" -v m="$3" 'BEGIN { printf "%-12s %15.0f instructions\n%-12s %15.0f instructions\nratio %.3f\n", n, a, m, b, a / b }'
}
echo "== start-up (target: at most 1.15)"
count startup StartUp Baseline
echo "== frame (target: at most 1.03)"
count frame FullFrames BareFrames
echo "== start view, terrain culled against list 1 whole (target: at most 0.5)"
count cull CulledFrames WholeFrames
rm -rf "$out"
