#!/usr/bin/env bash
# Fuzzes the sky bitmap reader (Terrain::ReadBitmapFile, the function the
# loader calls) with libFuzzer, AddressSanitizer and UBSan. It replays the
# regression corpus tests/fuzz/corpus, fuzzes for SECONDS with WORKERS
# processes from the picture suite, the crafted seeds and that corpus, and
# prints the figures: executions, libFuzzer's coverage counts over everything
# found, and the lines of the reader those inputs reach. Any crash, sanitizer
# report, leak, oversized allocation or hang fails it, and the input that did
# is kept and named.
#
# Usage: tools/fuzz.sh [SECONDS [WORKERS]]     (defaults: 600 s, one worker a core)
# The build goes to build-fuzz (QUARVEL_FUZZ_BUILD); the found corpus, the logs
# and any failing input to its folder session (QUARVEL_FUZZ_WORK), emptied
# first. The corpus and the data in the repository are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
workers=${2:-$(nproc)}
build=${QUARVEL_FUZZ_BUILD:-$root/build-fuzz}
work=${QUARVEL_FUZZ_WORK:-$build/session}
# The regression corpus: a small file for each way the reader refuses or
# accepts a picture, and the inputs that once failed it (named failed-*).
corpus=$root/tests/fuzz/corpus
suite=$root/tests/data/bmpsuite

# The largest input: room for every picture of the suite (the biggest is
# 65,078 bytes) and for complete pictures a pixel past 16384 wide or high
# (one pixel high or wide, 49,210 and 65,594 bytes).
max_len=66000
# No picture of max_len bytes needs a buffer this large, so an allocation of
# it means the reader trusted a header before it knew the file holds the pixels.
malloc_limit_mb=16
# ASan keeps freed memory in quarantine, so a worker settles at a few hundred MB.
rss_limit_mb=2048
timeout_s=10  # one input; a few microseconds is usual
limits=(-max_len=$max_len -malloc_limit_mb=$malloc_limit_mb -rss_limit_mb=$rss_limit_mb -timeout=$timeout_s)

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

rm -rf "$work"
mkdir -p "$work/found" "$work/seeds" "$work/failures"

echo "== bitmap reader: the regression corpus"
(cd "$work" && "$build/bitmap_fuzz" "${limits[@]}" -artifact_prefix="$work/failures/" "$corpus"/* >replay.log 2>&1) || {
  cat "$work/replay.log"
  echo "fuzz: an input of the regression corpus fails the bitmap reader (above)" >&2
  exit 1
}
echo "$(grep -c '^Executed ' "$work/replay.log") inputs read without a report"
"$build/bitmap_seeds" "$work/seeds"
inputs=(found "$corpus" seeds "$suite")  # new inputs go into the first

echo "== bitmap reader: fuzzing for $seconds s with $workers workers"
status=0
start=$(date +%s)
(cd "$work" && "$build/bitmap_fuzz" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$work/failures/" -jobs="$workers" -workers="$workers" "${inputs[@]}" >jobs.log 2>&1) ||
  status=$?
elapsed=$(($(date +%s) - start))

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/failures")" ]; then
  for log in "$work"/fuzz-*.log; do
    if grep -q -E '^==[0-9]+==|^SUMMARY|^bitmap_fuzz:|runtime error' "$log"; then
      echo "--- $log"
      grep -m1 -A40 -E '^==[0-9]+==|^bitmap_fuzz:|runtime error' "$log"
    fi
  done
  echo "fuzz: the bitmap reader failed (exit $status); the failing inputs:" >&2
  ls -l "$work/failures" >&2
  echo "fuzz: replay one with $build/bitmap_fuzz FILE; shrink it with" \
    "$build/bitmap_fuzz -minimize_crash=1 -runs=100000 -exact_artifact_path=SMALL FILE" >&2
  exit 1
fi

executions=$(cat "$work"/fuzz-*.log | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
echo "executions: $executions in $elapsed s, $((executions / (elapsed > 0 ? elapsed : 1))) a second" \
  "($workers workers)"

# libFuzzer's counts over every input together: covered code edges (cov)
# and finer features (ft), and how many inputs it keeps for them.
(cd "$work" && "$build/bitmap_fuzz" "${limits[@]}" -runs=0 "${inputs[@]}" >all.log 2>&1)
sed -n -E 's/.*[[:space:]]INITED (cov: [0-9]+ ft: [0-9]+ corp: [^ ]+).*/libFuzzer over all inputs: \1/p' "$work/all.log"
echo "found corpus: $(find "$work/found" -type f | wc -l) files, in $work/found"

# Line coverage of the reader's source over the same inputs: the lines each
# entered function has and how many of them ran, then the lines that never
# ran. The functions never entered are the loaders' GL halves and what only
# they call; the lines of Files never reached are system calls failing,
# which no file content causes.
coverage=$work/coverage
profile=$coverage/all.profdata
(cd "$work" && LLVM_PROFILE_FILE="$coverage/%p.profraw" "$build/bitmap_fuzz_coverage" -max_len=$max_len -runs=0 \
  "${inputs[@]}" >/dev/null 2>&1)
llvm-profdata merge -sparse "$coverage"/*.profraw -o "$profile"
entered=() never=() total=0 reached=0
echo "line coverage of the reader, by function entered:"
while read -r name lines missed; do
  short=$(c++filt -p "${name#*.cpp:}")
  if [ "$missed" -lt "$lines" ]; then
    entered+=("-name=$name")
    total=$((total + lines)) reached=$((reached + lines - missed))
    printf '  %-55s %3d of %3d lines\n' "$short" $((lines - missed)) "$lines"
  else
    never+=("$short")
  fi
done < <(llvm-cov report "$build/bitmap_fuzz_coverage" -instr-profile="$profile" -show-functions \
  "$root/src/terrain/BitmapReader.cpp" "$root/src/base/Files.cpp" "$root/src/gl/Textures.cpp" |
  awk '$1 ~ /^([A-Za-z]+[.]cpp:)?_Z/ { print $1, $5, $6 }')
echo "  together: $reached of $total lines; never entered: ${never[*]}"
echo "lines no input reached:"
llvm-cov show "$build/bitmap_fuzz_coverage" -instr-profile="$profile" "${entered[@]}" |
  awk '/^[^ ].*:$/ { name = $0 }
       / [0-9]+[|] +0[|]/ { if (name != "") { print "  in " name; name = "" } print "  " $0 }' |
  while IFS= read -r line; do
    case $line in
      "  in "*) name=${line#  in } name=${name%:} && echo "  in $(c++filt -p "${name#*.cpp:}")" ;;
      *) echo "$line" ;;
    esac
  done
