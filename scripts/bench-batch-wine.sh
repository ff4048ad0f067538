#!/usr/bin/env bash
# Builds the Windows x86_64 program and the batch benchmark, makes a tree of 100 folders of 1,000
# image files each, and times "corvane /index /s" on it under wine64 against a bare Win32 baseline
# (walk, sizes, times, and the same bytes written) in the same run. No X server: the batch mode
# needs none.
# Then as whole processes, round by round, against the bare walk (corvane_walk_baseline) and the
# walk that does nothing per folder beyond its listing (corvane_walk_listing) on four trees, each
# program's empty-folder run taken off. With --debian, the same on trees of images that Debian
# packages install (bench/win32/batch/debian_trees.sh: fetched with apt-get download, about 110 MB
# once), five shapes and the five together. The driver keeps Wine's desktop process up for every
# run, as Windows has it; --cold-desktop leaves it to come and go.
# Usage: bench-batch-wine.sh [BUILD_DIR] [--reps N] [--pairs N] [--debian] [--cold-desktop]
#        (default BUILD_DIR: build/bench-win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"

bench_build corvane corvane_batch_bench corvane_walk_baseline corvane_walk_listing \
  corvane_process_bench

# The trees (bench/win32/batch/make_trees.py): "tree100x1000", 100 folders of 1,000 image files
# of a few sizes and dates; "archive", a tree shaped like a real archive; "tree5000x10", 5,000
# folders of 10 empty images; "docs", 1,500 nested folders of a documentation tree, one in forty
# with a few images; and an empty folder for the programs' fixed costs. Made once.
data=$build/bench-data
python3 "$root/bench/win32/batch/make_trees.py" "$data"

bench_prefix "$data"

exe="Z:${build//\//\\}\\corvane.exe"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
reps=() pairs=() debian=() cold=()
while [ $# -gt 0 ]; do
  case $1 in
    --reps) reps=(--reps "$2"); shift 2 ;;
    --pairs) pairs=(--pairs "$2"); shift 2 ;;
    --cold-desktop) cold=(--cold-desktop); shift ;;
    --debian)
      "$root/bench/win32/batch/debian_trees.sh" "$data"
      debian=('B:\debian-docs' 'B:\debian-stylesheet' 'B:\debian-sprites' 'B:\debian-icons'
              'B:\debian-help' 'B:\debian-all')
      shift ;;
    *) echo "bench-batch-wine: unknown option $1" >&2; exit 2 ;;
  esac
done
for tree in tree100x1000 archive tree5000x10 docs; do
  echo "== in process and by phase: $tree"
  /usr/lib/wine/wine64 "$build/corvane_batch_bench.exe" "${reps[@]}" "B:\\$tree" "$exe" | tr -d '\r'
done
echo
echo "== whole processes against the bare walk and the listing walk"
/usr/lib/wine/wine64 "$build/corvane_process_bench.exe" "${pairs[@]}" "${cold[@]}" \
  --listing "Z:${build//\//\\}\\corvane_walk_listing.exe" 'B:\empty' \
  "Z:${build//\//\\}\\corvane_walk_baseline.exe" "$exe" \
  'B:\archive' 'B:\docs' 'B:\tree100x1000' 'B:\tree5000x10' "${debian[@]}" | tr -d '\r'

