#!/usr/bin/env bash
# Builds the codec's fuzz targets (one per decoder: JPEG, PNG, GIF) with clang and libFuzzer,
# under the address and undefined-behaviour sanitizers, and runs each for SECONDS (15 unless
# told) from the seeds of make_seeds.py and the inputs kept in regressions/<format>/, with the
# dictionary of markers and chunk names. A fault stops the run and fails it: the input that
# found it is left in build/fuzz/crashes/. What a run finds that is new grows the corpus in
# build/fuzz/corpus/<format>/, so that the next run goes on from there.
#   tests/fuzz/run.sh [SECONDS] [FORMAT...]       e.g. tests/fuzz/run.sh 600 jpeg
#   tests/fuzz/run.sh --coverage [FORMAT...]      line coverage of each decoder file, from the
#                                                 seeds alone and from the corpus so far
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build/fuzz
mode=fuzz seconds=15
if [ "${1:-}" = --coverage ]; then
  mode=coverage
  shift
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(jpeg png gif)
for f in "${formats[@]}"; do
  [[ $f =~ ^(jpeg|png|gif)$ ]] || { echo "run.sh: no fuzz target for $f" >&2; exit 2; }
done
for tool in clang++ llvm-profdata llvm-cov; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# build MODE FLAGS...: the three targets into $out/MODE, each object rebuilt when a source is
# newer than it.
build() {
  local dir=$out/$1
  shift
  mkdir -p "$dir/obj"
  local sources=("$root"/src/platform/codec/*.cpp "$root/src/platform/pixels.cpp"
                 "$root/src/index/image_header.cpp" "$root/src/platform/ascii_text.cpp")
  local flags=(-std=c++17 -g -O1 -Wall -Wextra -Wshadow -Werror -I"$root/src" -I"$root/tests" "$@")
  local objects=() pids=() src obj
  for src in "${sources[@]}"; do
    obj=$dir/obj/$(basename "${src%.cpp}").o
    objects+=("$obj")
    if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/src" -name '*.h' -newer "$obj" -print -quit)" ]; then
      clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" & pids+=($!)
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  local f
  for f in "${formats[@]}"; do
    clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/${f}_fuzz.cpp" "${objects[@]}" \
      -ljpeg -lpng -lgif -o "$dir/${f}_fuzz"
  done
}

# The seeds: made anew each time (a second or so), and the regression inputs beside them.
seeds=$out/seeds
rm -rf "$seeds"
/usr/bin/python3 "$root/tests/fuzz/make_seeds.py" "$seeds"

if [ $mode = coverage ]; then
  build coverage -fprofile-instr-generate -fcoverage-mapping
  printf '%-18s %14s %14s\n' file seeds corpus
  for f in "${formats[@]}"; do
    exe=$out/coverage/${f}_fuzz
    line=()
    for from in seeds corpus; do
      dirs=("$seeds/$f")
      [ -d "$root/tests/fuzz/regressions/$f" ] && dirs+=("$root/tests/fuzz/regressions/$f")
      [ $from = corpus ] && [ -d "$out/corpus/$f" ] && dirs+=("$out/corpus/$f")
      rm -f "$out/coverage/$f.profraw"
      LLVM_PROFILE_FILE=$out/coverage/$f.profraw "$exe" -runs=0 "${dirs[@]}" >/dev/null 2>&1
      llvm-profdata merge -sparse "$out/coverage/$f.profraw" -o "$out/coverage/$f.$from.profdata"
      # The decoder's file: its lines covered, of its lines.
      line+=("$(llvm-cov report "$exe" -instr-profile="$out/coverage/$f.$from.profdata" \
                 "$root/src/platform/codec/${f}_decoder.cpp" |
               awk '$1 ~ /_decoder\.cpp$/ { printf "%d/%d %s", $8 - $9, $8, $10 }')")
    done
    printf '%-18s %14s %14s\n' "${f}_decoder.cpp" "${line[0]}" "${line[1]}"
  done
  exit 0
fi

build fuzz -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
mkdir -p "$out/crashes"
for f in "${formats[@]}"; do
  corpus=$out/corpus/$f
  mkdir -p "$corpus"
  dirs=("$corpus" "$seeds/$f")
  [ -d "$root/tests/fuzz/regressions/$f" ] && dirs+=("$root/tests/fuzz/regressions/$f")
  echo "== fuzzing the $f decoder for $seconds s"
  # A decode of up to 100 megapixels is allowed: memory within the decode's cost, well under
  # the limit; a slow input is a fault too.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$out/fuzz/${f}_fuzz" -max_total_time="$seconds" -dict="$root/tests/fuzz/codec.dict" \
      -max_len=65536 -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$out/crashes/$f-" "${dirs[@]}" 2>"$out/$f.log" ||
    { tail -60 "$out/$f.log" >&2; echo "run.sh: the $f decoder failed; the input is in $out/crashes/" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$out/$f.log" | tr '\n' ' '; echo
done
