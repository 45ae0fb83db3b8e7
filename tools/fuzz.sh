#!/usr/bin/env bash
# Fuzzes one of the file readers with libFuzzer, AddressSanitizer and UBSan
# (tests/fuzz): it replays the target's regression corpus
# tests/fuzz/corpus/TARGET, fuzzes for SECONDS with WORKERS processes from
# that corpus, the target's crafted seeds and its test files, and prints the
# figures: executions, libFuzzer's coverage counts over everything found,
# and the lines of the target's sources those inputs reach. Any crash,
# sanitizer report, leak, oversized allocation or hang fails it, and the
# input that did is kept and named.
#
# Usage: tools/fuzz.sh TARGET [SECONDS [WORKERS]]   (defaults: 600 s, one worker a core)
# The targets:
#   bitmap    the sky bitmap reader (Image::ReadBitmapFile, the function the loader calls)
#   picture   the ground picture's decoder (Image::DecodePicture: JPEG, PNG, GIF, BMP)
#   heights   the elevation import's height mapping (MapHeights, LargestExaggeration)
# The build goes to build-fuzz (QUARVEL_FUZZ_BUILD); the found corpus, the logs
# and any failing input to its folder session-TARGET (QUARVEL_FUZZ_WORK),
# emptied first. The corpus and the data in the repository are only read.
#
# A target is a case below (its inputs, its limits, the sources whose lines
# are counted), a quarvel_fuzz_target in tests/fuzz/CMakeLists.txt, and its
# corpus folder; a program TARGET_seeds, if the fuzz build has one, writes
# crafted seeds into a folder it is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: tools/fuzz.sh TARGET [SECONDS [WORKERS]]; TARGET is bitmap, picture or heights" >&2
  exit 2
}
[ $# -ge 1 ] || usage
target=$1
seconds=${2:-600}
workers=${3:-$(nproc)}
build=${QUARVEL_FUZZ_BUILD:-$root/build-fuzz}
work=${QUARVEL_FUZZ_WORK:-$build/session-$target}
# The regression corpus: a small file for each way the reader refuses or
# accepts an input, and the inputs that once failed it (named failed-*).
corpus=$root/tests/fuzz/corpus/$target

rss_limit_mb=2048 # ASan keeps freed memory in quarantine, so a worker settles at a few hundred MB.
timeout_s=10      # one input; a few milliseconds is usual
case $target in
  bitmap)
    what="bitmap reader"
    data=("$root/tests/data/bmpsuite")
    # Room for every picture of the suite (the biggest is 65,078 bytes) and
    # for complete pictures a pixel past 16384 wide or high (one pixel high
    # or wide, 49,210 and 65,594 bytes).
    max_len=66000
    # No picture of max_len bytes needs a buffer this large, so an allocation
    # of it means the reader trusted a header before it knew the file holds
    # the pixels.
    malloc_limit_mb=16
    sources=(src/image/BitmapFile.cpp src/image/BmpHeader.cpp src/image/PictureLimits.cpp src/base/Files.cpp)
    ;;
  picture)
    what="ground picture decoder"
    data=("$root/tests/data/jpeg" "$root/tests/data/bmpsuite" "$root/tests/data/pictures")
    # Room for every file of the corpus (the biggest is 3,897 bytes); longer
    # test files are read up to here, which makes cut copies of them.
    max_len=4096
    # What a file of max_len bytes may cost at once: 8 x 1032 pixels a byte
    # (a 1-bit PNG at deflate's best), 3 bytes each in the GL layout: 101 MB.
    # A larger allocation means a decoder was handed a size its file does
    # not justify.
    malloc_limit_mb=128
    sources=(src/image/PictureDecoder.cpp src/image/PictureLayout.cpp src/image/PngDecoder.cpp
      src/image/ReaderWarnings.cpp src/image/BmpHeader.cpp src/image/PictureLimits.cpp src/base/Files.cpp)
    ;;
  heights)
    what="height mapping"
    data=()
    max_len=33 # a flags byte and four doubles (tests/fuzz/heights_fuzz.cpp)
    malloc_limit_mb=16
    sources=(src/import/Heights.cpp)
    ;;
  *) usage ;;
esac
binary=$build/${target}_fuzz
limits=(-max_len=$max_len -malloc_limit_mb=$malloc_limit_mb -rss_limit_mb=$rss_limit_mb -timeout=$timeout_s)

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

rm -rf "$work"
mkdir -p "$work/found" "$work/seeds" "$work/failures"

echo "== $what: the regression corpus"
(cd "$work" && "$binary" "${limits[@]}" -artifact_prefix="$work/failures/" "$corpus"/* >replay.log 2>&1) || {
  cat "$work/replay.log"
  echo "fuzz: an input of the regression corpus fails the $what (above)" >&2
  exit 1
}
echo "$(grep -c '^Executed ' "$work/replay.log") inputs read without a report"
[ ! -x "$build/${target}_seeds" ] || "$build/${target}_seeds" "$work/seeds"
inputs=(found "$corpus" seeds "${data[@]}") # new inputs go into the first

echo "== $what: fuzzing for $seconds s with $workers workers"
status=0
start=$(date +%s)
(cd "$work" && "$binary" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$work/failures/" -jobs="$workers" -workers="$workers" "${inputs[@]}" >jobs.log 2>&1) ||
  status=$?
elapsed=$(($(date +%s) - start))

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/failures")" ]; then
  for log in "$work"/fuzz-*.log; do
    if grep -q -E "^==[0-9]+==|^SUMMARY|^${target}_fuzz:|runtime error" "$log"; then
      echo "--- $log"
      grep -m1 -A40 -E "^==[0-9]+==|^${target}_fuzz:|runtime error" "$log"
    fi
  done
  echo "fuzz: the $what failed (exit $status); the failing inputs:" >&2
  ls -l "$work/failures" >&2
  echo "fuzz: replay one with $binary FILE; shrink it with" \
    "$binary -minimize_crash=1 -runs=100000 -exact_artifact_path=SMALL FILE" >&2
  exit 1
fi

executions=$(cat "$work"/fuzz-*.log | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
echo "executions: $executions in $elapsed s, $((executions / (elapsed > 0 ? elapsed : 1))) a second" \
  "($workers workers)"

# libFuzzer's counts over every input together: covered code edges (cov)
# and finer features (ft), and how many inputs it keeps for them.
(cd "$work" && "$binary" "${limits[@]}" -runs=0 "${inputs[@]}" >all.log 2>&1)
sed -n -E 's/.*[[:space:]]INITED (cov: [0-9]+ ft: [0-9]+ corp: [^ ]+).*/libFuzzer over all inputs: \1/p' "$work/all.log"
echo "found corpus: $(find "$work/found" -type f | wc -l) files, in $work/found"

# Line coverage of the target's sources over the same inputs: the lines each
# entered function has and how many of them ran, then the lines that never
# ran. The functions never entered are those of the image unit that the
# other target calls; the lines of Files never reached are system calls failing,
# which no file content causes.
coverage=$work/coverage
profile=$coverage/all.profdata
(cd "$work" && LLVM_PROFILE_FILE="$coverage/%p.profraw" "$build/${target}_fuzz_coverage" -max_len=$max_len -runs=0 \
  "${inputs[@]}" >/dev/null 2>&1)
llvm-profdata merge -sparse "$coverage"/*.profraw -o "$profile"
entered=() never=() total=0 reached=0
echo "line coverage of the $what, by function entered:"
while read -r name lines missed; do
  short=$(c++filt -p "${name#*.cpp:}")
  if [ "$missed" -lt "$lines" ]; then
    entered+=("-name=$name")
    total=$((total + lines)) reached=$((reached + lines - missed))
    printf '  %-55s %3d of %3d lines\n' "$short" $((lines - missed)) "$lines"
  else
    never+=("$short")
  fi
done < <(llvm-cov report "$build/${target}_fuzz_coverage" -instr-profile="$profile" -show-functions \
  "${sources[@]/#/$root/}" | awk '$1 ~ /^([A-Za-z]+[.]cpp:)?_Z/ { print $1, $5, $6 }')
echo "  together: $reached of $total lines; never entered: ${never[*]}"
echo "lines no input reached:"
llvm-cov show "$build/${target}_fuzz_coverage" -instr-profile="$profile" "${entered[@]}" |
  awk '/^[^ ].*:$/ { name = $0 }
       / [0-9]+[|] +0[|]/ { if (name != "") { print "  in " name; name = "" } print "  " $0 }' |
  while IFS= read -r line; do
    case $line in
      "  in "*) name=${line#  in } name=${name%:} && echo "  in $(c++filt -p "${name#*.cpp:}")" ;;
      *) echo "$line" ;;
    esac
  done
