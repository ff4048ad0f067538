#!/usr/bin/env bash
# The albums benchmark: "corvane /index /s /thumbs" of this tree (gallery pages with folder tiles,
# subfolders written before their parents, each parent reading its subfolders' page heads)
# against another revision's (default main), both Windows x86_64 builds under wine64.
#   - The archive-shaped tree of bench/win32/batch/make_trees.py with its images made real
#     (make_real.py: 800x600 JPEGs, PNGs and GIFs, hard links to a few pictures), one copy for
#     each program (hard links), each program run over its copy once first so that every
#     thumbnail exists; then N pairs of runs with nothing changed, the order alternating within
#     the pair, each run's wall time less the program's median run over an empty folder (its
#     process start). Goal: this tree at most 1.1x the other, pair by pair.
#   - The 5,000 x 10 tree of make_trees.py (empty image files, as it makes them), likewise one
#     copy each, run once first, then N pairs: the peak working set of each run. Goal: this
#     tree's median within +10 % of the other's.
# Wall time and peak working set come from peak-run.exe (tests/tools), which starts the program
# inside Wine, so Wine's own start is not counted. Ends with a markdown table.
# Usage: run.sh [BUILD_DIR] [--pairs N] [--base REV]
#        (default BUILD_DIR build/bench-win64; 5 pairs; main)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
pairs=5 base=main
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    *) echo "albums: unknown option $1" >&2; exit 2 ;;
  esac
done
here=$root/bench/win32/albums

echo "== building this tree's corvane.exe and $base's"
bench_build corvane peak-run >/dev/null
short=$(git -C "$root" rev-parse --short "$base")
# The other revision: a worktree of its own under build/, sharing this tree's codec libraries.
other=$root/build/albums-base-$short
if [ ! -f "$other/build/win64/corvane.exe" ]; then
  [ -e "$other/.git" ] || git -C "$root" worktree add --detach "$other" "$base"
  mkdir -p "$other/build"
  for libs in "$root"/build/codec-libs-*; do
    [ -e "$other/build/${libs##*/}" ] || cp -a "$libs" "$other/build/"
  done
  cmake -S "$other" -B "$other/build/win64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$other/cmake/mingw-x86_64.cmake" >/dev/null
  cmake --build "$other/build/win64" -j 2 --target corvane >/dev/null
fi

echo "== the trees"
data=$build/albums-data
python3 "$root/bench/win32/batch/make_trees.py" "$data/source" archive tree5000x10
python3 "$here/make_real.py" "$data/source/archive"
# One copy of each tree for each program (hard links: the pages and thumbnails each writes are
# new files in its own folders), made once.
for who in this base; do
  for tree in archive tree5000x10; do
    if [ ! -e "$data/$who/$tree.copied" ]; then
      rm -rf "$data/$who/$tree"
      mkdir -p "$data/$who"
      cp -al "$data/source/$tree" "$data/$who/$tree"
      : > "$data/$who/$tree.copied"
    fi
  done
done
mkdir -p "$data/empty"

bench_prefix "$data"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
timeout 120 /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
peak_run=$(windows "$build/tests/peak-run.exe")
declare -A exe=([this]=$(windows "$build/corvane.exe") [base]=$(windows "$other/build/win64/corvane.exe"))
logs=$data/logs
rm -rf "$logs"
mkdir -p "$logs"

# run WHO FOLDER TAG: one run of WHO's program (/index /s /thumbs) on B:\FOLDER; prints its wall
# ms and peak working set bytes; its output goes to logs/TAG.log.
run() {
  local log=$logs/$3.log report
  timeout 1800 /usr/lib/wine/wine64 "$peak_run" -- "${exe[$1]}" /index /s /thumbs "B:\\${2//\//\\}" \
    </dev/null > "$log" 2>&1 || true
  report=$(tr -d '\r' < "$log" | grep -E '^peak_working_set_bytes=' | tail -1 || true)
  if ! grep -q ' exit=0 ' <<< "$report"; then
    echo "albums: $1 on $2 failed (see $log)" >&2
    exit 1
  fi
  sed -nE 's/^peak_working_set_bytes=([0-9]+) .* ms=([0-9]+) .*/\2 \1/p' <<< "$report"
}
# median [FORMAT]: of the numbers read, one a line (default format %.1f).
median() {
  sort -n | awk -v f="${1:-%.1f}" '{ v[NR] = $1 }
    END { printf f, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "== first runs: every thumbnail made"
for who in this base; do
  for tree in archive tree5000x10; do
    read -r ms peak < <(run $who "$who/$tree" "first-$who-$tree")
    echo "$who on $tree: $ms ms, $(tr -d '\r' < "$logs/first-$who-$tree.log" | grep -c '^Wrote ') pages"
  done
done

echo "== each program over an empty folder, $pairs runs each"
declare -A empty
for who in this base; do
  for ((i = 1; i <= pairs; i++)); do run $who empty "empty-$who-$i"; done | cut -d' ' -f1 > "$logs/empty-$who.ms"
  empty[$who]=$(median < "$logs/empty-$who.ms")
  echo "$who: median ${empty[$who]} ms"
done

# pairs TREE: N pairs of runs on TREE with nothing changed, the order alternating; rows of
# "pair this_ms base_ms this_peak base_peak" to logs/TREE.pairs.
pairs_on() {
  local tree=$1 i who first second
  declare -A ms peak
  : > "$logs/$tree.pairs"
  for ((i = 1; i <= pairs; i++)); do
    if ((i % 2)); then first=this second=base; else first=base second=this; fi
    for who in $first $second; do
      read -r "ms[$who]" "peak[$who]" < <(run $who "$who/$tree" "$tree-$who-$i")
    done
    echo "$i ${ms[this]} ${ms[base]} ${peak[this]} ${peak[base]}" >> "$logs/$tree.pairs"
    echo "pair $i ($first first): this ${ms[this]} ms, $base ${ms[base]} ms;" \
         "peak this $((peak[this] / 1048576)) MiB, $base $((peak[base] / 1048576)) MiB"
  done
}
echo "== the archive, nothing changed, $pairs pairs"
pairs_on archive
echo "== the 5,000 x 10 tree, nothing changed, $pairs pairs"
pairs_on tree5000x10

# The table.
rows=()
awk -v a="${empty[this]}" -v b="${empty[base]}" '{ printf "%.3f\n", ($2 - a) / ($3 - b) }' \
  "$logs/archive.pairs" > "$logs/archive.ratios"
while read -r i t b _ _; do
  rows+=("| archive, pair $i: net ms, this / $base | $(awk -v v="$t" -v e="${empty[this]}" 'BEGIN { printf "%.0f", v - e }') | $(awk -v v="$b" -v e="${empty[base]}" 'BEGIN { printf "%.0f", v - e }') | $(sed -n "${i}p" "$logs/archive.ratios")x | at most 1.1x | $(awk -v r="$(sed -n "${i}p" "$logs/archive.ratios")" 'BEGIN { print r <= 1.1 ? "yes" : "**no**" }') |")
done < "$logs/archive.pairs"
ratio=$(median %.3f < "$logs/archive.ratios")
worst=$(sort -n "$logs/archive.ratios" | tail -1)
within=$(awk '$1 <= 1.1' "$logs/archive.ratios" | wc -l)
rows+=("| archive, median of the pairs, net ms | $(awk -v e="${empty[this]}" '{ print $2 - e }' "$logs/archive.pairs" | median) | $(awk -v e="${empty[base]}" '{ print $3 - e }' "$logs/archive.pairs" | median) | ${ratio}x (worst ${worst}x; $within of $pairs pairs within 1.1x) | at most 1.1x pair by pair | $(awk -v r="$worst" 'BEGIN { print r <= 1.1 ? "yes" : "**no**" }') |")
pt=$(cut -d' ' -f4 "$logs/tree5000x10.pairs" | median) pb=$(cut -d' ' -f5 "$logs/tree5000x10.pairs" | median)
pr=$(awk -v a="$pt" -v b="$pb" 'BEGIN { printf "%.3f", a / b }')
rows+=("| 5,000 x 10, peak working set MiB (median) | $(awk -v v="$pt" 'BEGIN { printf "%.1f", v / 1048576 }') | $(awk -v v="$pb" 'BEGIN { printf "%.1f", v / 1048576 }') | ${pr}x | within +10 % | $(awk -v r="$pr" 'BEGIN { print r <= 1.1 ? "yes" : "**no**" }') |")
# The time on this tree has no goal; shown net of the empty-folder runs, pair by pair.
awk -v a="${empty[this]}" -v b="${empty[base]}" '{ printf "%.3f\n", ($2 - a) / ($3 - b) }' \
  "$logs/tree5000x10.pairs" > "$logs/tree5000x10.ratios"
rows+=("| 5,000 x 10, net ms (median of the pairs) | $(awk -v e="${empty[this]}" '{ print $2 - e }' "$logs/tree5000x10.pairs" | median) | $(awk -v e="${empty[base]}" '{ print $3 - e }' "$logs/tree5000x10.pairs" | median) | $(median %.3f < "$logs/tree5000x10.ratios")x (pairs: $(paste -sd' ' "$logs/tree5000x10.ratios")) | (none) | |")
rows+=("| empty folder, wall ms (median) | ${empty[this]} | ${empty[base]} | | (taken off) | |")

echo
echo "corvane /index /s /thumbs under wine64 with nothing changed, this tree against $base ($short)," \
     "$pairs pairs:"
echo
echo "| figure | this tree | $base | this / $base | goal | met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
