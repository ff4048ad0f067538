#!/usr/bin/env bash
# The thumbnail workers' benchmark: how well "corvane /index /thumbs" turns the machine's cores
# into thumbnails. Builds the Windows x86_64 program (or takes one given with --exe), makes 200
# camera-like photos of 4000x3000 once (bench/win32/thumbs/make_photos.py), and measures, each
# run a whole process under wine64 on a folder without thumbnails (so 1x and @2x are made):
#   1. pair by pair against ImageMagick making the 1x thumbnails alone, one process per core
#      (-define jpeg:size= twice the box, -auto-orient -thumbnail x200): on every core and,
#      limited with taskset, on 2. The program's time is taken beyond its median run over an
#      empty folder (Wine's start and the page alone); so is ImageMagick's.
#   2. the program limited with taskset to 1, 2, 4, 8 and every core: wall time against the
#      ideal, the run's CPU time (the program's and the wineserver's) divided by the cores.
# Under each limit the wineserver is restarted with the same limit, as on a machine of that many
# cores. The machine may be shared: every figure is the minimum and median of several runs, and
# the load average is printed before and after.
# Usage: bench-cores-wine.sh [BUILD_DIR] [--exe FILE] [--pairs N] [--runs N] [--count N]
#        (default BUILD_DIR: build/bench-win64; 5 pairs at each of the two limits, 5 runs at each
#        core count; --exe measures that corvane.exe instead of building one, for a before and
#        after; --count makes a smaller set of photos, for a quick try: the goal is for 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
exe="" pairs=5 runs=5 count=200
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe=$(realpath "$2"); shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    *) echo "bench-cores-wine: unknown option $1" >&2; exit 2 ;;
  esac
done
box=200
bench_image_tools
if [ -z "$exe" ]; then
  bench_build corvane
  exe=$build/corvane.exe
fi
[ -f "$exe" ] || { echo "bench-cores-wine: no $exe" >&2; exit 1; }
all=$(nproc)
load_before=$(uptime)

data=$build/cores-$count
photos=$data/photos
echo "== the photos"
$py "$root/bench/win32/thumbs/make_photos.py" "$photos" "$count"
read -r sample_w sample_h < <($identify -format '%w %h\n' "$photos/IMG_0001.JPG")
drive=$data/drive
folder=$drive/photos
mkdir -p "$folder" "$drive/empty"
for f in "$photos"/IMG_*.JPG; do [ -e "$folder/${f##*/}" ] || ln "$f" "$folder/"; done
fresh() { rm -rf "$folder/Corvane.thumbs" "$folder"/*.htm "$drive/empty"/*; }

bench_prefix "$drive"
# Wine names the server's folder after the prefix's device and inode.
server_dir=server-$(printf '%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
server_pid=""
# server CPUS: the persistent wineserver of the prefix, limited to those cores.
server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  taskset -c "$1" wineserver -p </dev/null >/dev/null 2>&1
  # The server runs in its own folder: that tells it from the servers of other prefixes.
  server_pid=""
  local p
  for p in /proc/[0-9]*; do
    [ "$(basename "$(readlink "$p/cwd" 2>/dev/null)")" = "$server_dir" ] &&
      grep -q wineserver "$p/cmdline" 2>/dev/null && { server_pid=${p#/proc/}; break; }
  done
  [ -n "$server_pid" ] || { echo "bench-cores-wine: no wineserver found" >&2; exit 1; }
  taskset -c "$1" /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
}
trap 'wineserver -k 2>/dev/null || true' EXIT
ticks=$(getconf CLK_TCK)
server_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }

logs=$data/logs
rm -rf "$logs"
mkdir -p "$logs"
# run NAME CPUS COMMAND...: the command as a whole process on those cores, its output into
# logs/NAME; prints its wall seconds, its CPU seconds (its own and the wineserver's during it)
# and the wineserver's alone. A failed run ends the benchmark.
run() {
  local name=$1 cpus=$2 rc=0 s0 s1 TIMEFORMAT='%3R %3U %3S'
  shift 2
  s0=$(server_ticks)
  # The limit is the subshell's own, so that it holds for a function too.
  { time { (taskset -cp "$cpus" $BASHPID >/dev/null && "$@") > "$logs/$name" 2>&1 || rc=$?; }; } \
    2> "$logs/$name.time"
  s1=$(server_ticks)
  if [ $rc -ne 0 ]; then
    echo "bench-cores-wine: $name exited $rc:" >&2
    tail -5 "$logs/$name" >&2
    exit 1
  fi
  awk -v s="$((s1 - s0))" -v t="$ticks" \
    '{ printf "%.3f %.3f %.3f", $1, $2 + $3 + s / t, s / t }' "$logs/$name.time"
}
corvane() { /usr/lib/wine/wine64 "$exe" /index /thumbs "$1"; }
im_out=$data/imagemagick
magick() {  # FOLDER: ImageMagick's thumbnails, one process per core it may use
  rm -rf "$im_out"
  mkdir -p "$im_out"
  find "$1" -maxdepth 1 -name '*.JPG' -print0 |
    xargs -0 -r -P "$(nproc)" -n 1 sh -c '"$0" -define jpeg:size="$1" "$4" -auto-orient \
      -thumbnail x"$2" -quality 85 "$3/${4##*/}.jpg"' "$convert" "$hint2" $box "$im_out"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { printf '%s\n' "$@" | sort -g | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print v + 0 <= g + 0 ? "pass" : "FAIL" }'; }
list() { local IFS=/; printf '%s' "$*"; }
expect_made() {
  tr -d '\r' < "$logs/$1" | grep -qF "($count images, $count thumbnails made, 0 kept, 0 not decoded)" || {
    echo "bench-cores-wine: $1 did not make every thumbnail:" >&2; cat "$logs/$1" >&2; exit 1; }
}
hint2=$(((2 * box * sample_w + sample_h - 1) / sample_h))x$((2 * box))

# cpus N: the N cores least busy over the last half second, as a taskset list. The machine may
# be shared, and others limited to a few cores tend to take the first ones.
cpus() {
  local a b
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  b=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$a") <(echo "$b") | awk -v n="$1" '{
      h = NF / 2; t = 0; for (i = 2; i <= h; i++) t += $(h + i) - $i
      idle = $(h + 5) - $5 + $(h + 6) - $6
      printf "%s %.6f\n", substr($1, 4), (t > 0 ? 1 - idle / t : 0) }' |
    sort -k2,2g -k1,1n | head -n "$1" | sort -n | awk '{ printf "%s%s", (NR > 1 ? "," : ""), $1 }'
}
declare -A pair_rows
# 1. Pair by pair against ImageMagick.
for n in $all 2; do
  set_=$(cpus "$n")
  server "$set_"
  echo "== $n cores: $pairs pairs, corvane (1x and @2x) against ImageMagick (1x, $n processes)"
  fresh; run warm "$set_" corvane 'B:\photos' >/dev/null
  empty_c=() empty_m=()
  for ((i = 1; i <= pairs; i++)); do
    t=$(run "empty-corvane-$n-$i" "$set_" corvane 'B:\empty')
    empty_c+=("${t%% *}")
    t=$(run "empty-magick-$n-$i" "$set_" magick "$drive/empty")
    empty_m+=("${t%% *}")
  done
  ec=$(median "${empty_c[@]}") em=$(median "${empty_m[@]}")
  cw=() mw=() cn=() mn=() r=()
  for ((i = 1; i <= pairs; i++)); do
    fresh
    t=$(run "make-corvane-$n-$i" "$set_" corvane 'B:\photos')
    c=${t%% *}
    expect_made "make-corvane-$n-$i"
    t=$(run "make-magick-$n-$i" "$set_" magick "$folder")
    m=${t%% *}
    made=$(find "$im_out" -name '*.jpg' | wc -l)
    [ "$made" -eq "$count" ] || { echo "bench-cores-wine: ImageMagick made $made" >&2; exit 1; }
    cw+=("$c") mw+=("$m") cn+=("$(less "$c" "$ec")") mn+=("$(less "$m" "$em")")
    r+=("$(ratio "${cn[-1]}" "${mn[-1]}")")
    echo "pair $i: corvane $c s ($(less "$c" "$ec") beyond the empty folder), ImageMagick $m s: ${r[-1]}x"
  done
  rm=$(awk -v m="$(median "${r[@]}")" 'BEGIN { printf "%.2f", m }')
  pair_rows[$n]="| $n ($set_) | $(minimum "${cw[@]}") / $(median "${cw[@]}") | $ec | $(minimum "${cn[@]}") / $(median "${cn[@]}") | $(minimum "${mw[@]}") / $(median "${mw[@]}") | **${rm}x** ($(list "${r[@]}")) | ≤ 0.5x | $(verdict "$rm" 0.5) |"
done

# 2. Wall time against the ideal at each number of cores.
declare -a core_rows
for n in 1 2 4 8 $all; do
  [ "$n" -le "$all" ] || continue
  set_=$(cpus "$n")
  server "$set_"
  echo "== $n cores: $runs runs"
  fresh; run warm "$set_" corvane 'B:\photos' >/dev/null
  w_=() c_=() s_=()
  for ((i = 1; i <= runs; i++)); do
    fresh
    t=$(run "cores-$n-$i" "$set_" corvane 'B:\photos')
    read -r w c s <<< "$t"
    expect_made "cores-$n-$i"
    w_+=("$w") c_+=("$c") s_+=("$s")
    echo "run $i: $w s wall, $c s CPU ($s s of it the wineserver's)"
  done
  wm=$(median "${w_[@]}") cm=$(median "${c_[@]}")
  ideal=$(awk -v c="$cm" -v n="$n" 'BEGIN { printf "%.3f", c / n }')
  core_rows+=("| $n ($set_) | $(minimum "${w_[@]}") / $wm | $(minimum "${c_[@]}") / $cm | $(median "${s_[@]}") | $ideal | $(ratio "$wm" "$ideal")x |")
done
load_after=$(uptime)

echo
echo "load before: $load_before"
echo "load after:  $load_after"
echo "photos: $count JPEGs of ${sample_w}x$sample_h; ImageMagick's hint $hint2 (twice the box)"
echo
echo "| cores | corvane wall, min / median (s) | corvane on an empty folder, median (s) | corvane beyond it, min / median (s) | ImageMagick 1x, min / median (s) | ratio beyond / ImageMagick, pair by pair, median | goal | result |"
echo "|---|---|---|---|---|---|---|---|"
for n in $all 2; do echo "${pair_rows[$n]}"; done
echo
echo "| cores | wall, min / median (s) | CPU (program + wineserver), min / median (s) | of it the wineserver's, median (s) | ideal: median CPU / cores (s) | median wall / ideal |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${core_rows[@]}"
