#!/usr/bin/env bash
# The thumbnail folder's benchmark: whether a photo's thumbnails cost the same in a folder of any
# size. Builds the Windows x86_64 program (or takes one given with --exe), makes 200 small photos
# once (800x600, every fifth 600x800), and links them (hard links, not copies) into folders of
# IMG_NNNNN.JPG, then measures, each run a whole process "corvane /index /thumbs" under wine64
# limited with taskset to a few cores (4 by default, so that others keep theirs):
#   1. a fresh run (1x and @2x made) over the small and the large folder (300 and 30,000): wall
#      time per photo beyond the empty folder's run, and the peak memory of the process;
#   2. a second run with nothing changed over the rerun folder (100,000) against the plain
#      page ("corvane /index") of the same folder, median of several of each;
#   3. with --wine32, the i686 release (--exe32, default build/win32/corvane.exe) under the
#      emulated 32-bit Wine (scripts/wine32-setup.sh) making a folder of 20,000 photos of
#      400x300 with /h 100: whether it ends with every thumbnail made, its time and peak memory.
# It ends with one markdown table of every figure, its goal and whether it was met.
# Usage: bench-thumbdir-wine.sh [BUILD_DIR] [--exe FILE] [--small N] [--large N] [--rerun N]
#                               [--cores LIST] [--runs N] [--wine32] [--exe32 FILE] [--w32 N]
#                               [--cores32 LIST]
#        (default BUILD_DIR: build/bench-win64; --rerun 0 or --large 0 leaves that part out;
#        --cores32, default one core of --cores: with several threads at once qemu's emulation
#        of the 32-bit Wine here dies, as "free(): invalid pointer" or a segmentation fault,
#        for the release of before the subfolders as well)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
exe="" small=300 large=30000 rerun=100000 cores=0-3 runs=3 wine32=0 exe32="" w32=20000 cores32=""
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe=$(realpath "$2"); shift 2 ;;
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --rerun) rerun=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --wine32) wine32=1; shift ;;
    --exe32) exe32=$(realpath "$2"); shift 2 ;;
    --w32) w32=$2; shift 2 ;;
    --cores32) cores32=$2; shift 2 ;;
    *) echo "bench-thumbdir-wine: unknown option $1" >&2; exit 2 ;;
  esac
done
bench_image_tools
if [ -z "$exe" ]; then
  bench_build corvane
  exe=$build/corvane.exe
fi
[ -f "$exe" ] || { echo "bench-thumbdir-wine: no $exe" >&2; exit 1; }
load_before=$(uptime)

data=$build/thumbdir
base=$data/base
drive=$data/drive
logs=$data/logs
rm -rf "$logs"
mkdir -p "$base" "$drive/empty" "$logs"
# make_base DIR W H: 200 photos of W x H (every fifth turned to H x W), made once.
make_base() {
  [ -f "$1/P199.jpg" ] && return
  mkdir -p "$1"
  $py - "$1" "$2" "$3" <<'PY'
import sys
import numpy as np
from PIL import Image
out, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = np.random.default_rng(1)
for i in range(200):
    pw, ph = (w, h) if i % 5 else (h, w)
    x = np.linspace(0, 1, pw)[None, :, None]
    y = np.linspace(0, 1, ph)[:, None, None]
    a = rng.integers(0, 255, (1, 1, 3)) * (0.5 + 0.5 * x) * (0.5 + 0.5 * y)
    a = (a + rng.integers(0, 40, (ph, pw, 3))).clip(0, 255).astype("uint8")
    Image.fromarray(a).save(f"{out}/P{i:03d}.jpg", quality=85)
PY
}
# folder NAME N BASE: B:\NAME holds N photos, each a link of one of BASE's.
folder() {
  local dir=$drive/$1 i
  mkdir -p "$dir"
  for ((i = 0; i < $2; i++)); do
    printf -v f 'IMG_%06d.JPG' "$i"
    [ -e "$dir/$f" ] || ln "$3/P$(printf %03d $((i % 200))).jpg" "$dir/$f"
  done
}
fresh() { rm -rf "$drive/$1/Corvane.thumbs" "$drive/$1/Corvane.htm"; }
echo "== the photos"
make_base "$base" 800 600
for n in $small $large $rerun; do [ "$n" -gt 0 ] && folder "p$n" "$n" "$base"; done

bench_prefix "$drive"
trap 'wineserver -k 2>/dev/null || true' EXIT
taskset -c "$cores" wineserver -p </dev/null >/dev/null 2>&1
taskset -c "$cores" /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true

# run NAME ARGS...: the program on the cores, its output into logs/NAME; prints its wall seconds
# and its peak resident memory in MiB. A failed run ends the benchmark.
run() {
  local name=$1 rc=0
  shift
  /usr/bin/time -f '%e %M' -o "$logs/$name.time" taskset -c "$cores" \
    /usr/lib/wine/wine64 "$exe" /index "$@" > "$logs/$name" 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then
    echo "bench-thumbdir-wine: $name exited $rc:" >&2
    tail -5 "$logs/$name" >&2
    exit 1
  fi
  awk '{ printf "%.3f %.1f", $1, $2 / 1024 }' "$logs/$name.time"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
expect() {  # NAME TEXT: the run's output says TEXT
  tr -d '\r' < "$logs/$1" | grep -qF "$2" || {
    echo "bench-thumbdir-wine: $1 does not say \"$2\":" >&2; cat "$logs/$1" >&2; exit 1; }
}
comma() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<< "$1"; }  # 30000 -> 30,000, as the program says

echo "== the empty folder, $runs runs"
e=()
for ((i = 1; i <= runs; i++)); do t=$(run "empty-$i" /thumbs 'B:\empty'); e+=("${t%% *}"); done
empty=$(median "${e[@]}")

declare -A per mem wall
for n in $small $large; do
  [ "$n" -gt 0 ] || continue
  k=$([ "$n" -eq "$small" ] && echo "$runs" || echo 1)
  echo "== fresh runs over $n photos: $k"
  w_=() m_=()
  for ((i = 1; i <= k; i++)); do
    fresh "p$n"
    t=$(run "fresh-$n-$i" /thumbs "B:\\p$n")
    expect "fresh-$n-$i" "$(comma "$n") thumbnails made, 0 kept"
    read -r w m <<< "$t"
    w_+=("$w") m_+=("$m")
    echo "run $i: $w s, peak $m MiB"
  done
  wall[$n]=$(median "${w_[@]}")
  mem[$n]=$(median "${m_[@]}")
  per[$n]=$(awk -v w="${wall[$n]}" -v e="$empty" -v n="$n" 'BEGIN { printf "%.2f", (w - e) * 1000 / n }')
done

rows=()
if [ "$small" -gt 0 ] && [ "$large" -gt 0 ]; then
  r=$(awk -v a="${per[$large]}" -v b="${per[$small]}" 'BEGIN { printf "%.2f", a / b }')
  ok=$(awk -v r="$r" 'BEGIN { print r <= 1.3 ? "pass" : "FAIL" }')
  rows+=("| cost per photo, fresh (ms, beyond the empty folder's ${empty} s) | ${per[$small]} at $small | ${per[$large]} at $large (${wall[$large]} s) | ${r}x | ≤ 1.3x | $ok |")
  d=$(awk -v a="${mem[$large]}" -v b="${mem[$small]}" 'BEGIN { printf "%.1f", a - b }')
  ok=$(awk -v d="$d" 'BEGIN { print d <= 64 ? "pass" : "FAIL" }')
  rows+=("| peak memory, fresh (MiB) | ${mem[$small]} at $small | ${mem[$large]} at $large | +$d MiB | ≤ +64 MiB | $ok |")
fi

if [ "$rerun" -gt 0 ]; then
  echo "== $rerun photos: their thumbnails made once"
  if ! tr -d '\r' 2>/dev/null < "$logs/made-$rerun" | grep -q "thumbnails made"; then
    fresh "p$rerun"
    t=$(run "made-$rerun" /thumbs "B:\\p$rerun")
    echo "made in ${t%% *} s, peak ${t##* } MiB"
  fi
  run "warm-again" /thumbs "B:\\p$rerun" >/dev/null
  expect warm-again "0 thumbnails made, $(comma "$rerun") kept"
  again=() plain=()
  for ((i = 1; i <= runs; i++)); do
    t=$(run "again-$i" /thumbs "B:\\p$rerun"); again+=("${t%% *}")
    expect "again-$i" "0 thumbnails made"
    t=$(run "plain-$i" "B:\\p$rerun"); plain+=("${t%% *}")
    echo "pair $i: again ${again[-1]} s, plain page ${plain[-1]} s"
  done
  a=$(median "${again[@]}") p=$(median "${plain[@]}")
  r=$(awk -v a="$a" -v p="$p" 'BEGIN { printf "%.2f", a / p }')
  ok=$(awk -v r="$r" 'BEGIN { print r <= 3 ? "pass" : "FAIL" }')
  rows+=("| second run, nothing changed, $rerun photos (s, median) | plain page $p | /thumbs again $a | ${r}x | ≤ 3x | $ok |")
fi

if [ "$wine32" -eq 1 ]; then
  # The release under the emulated 32-bit Wine, in a WoW64 prefix of its own (as
  # tests/release/run.sh makes one), on photos larger than the box so thumbnails are made.
  exe32=${exe32:-$root/build/win32/corvane.exe}
  [ -f "$exe32" ] || { echo "bench-thumbdir-wine: no $exe32 (build the i686 tree)" >&2; exit 1; }
  w32root=$root/build/wine32/root
  "$root/scripts/wine32-setup.sh" "$w32root"
  wineserver -k 2>/dev/null || true
  export WINEPREFIX=$build/wineprefix32 WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  wow=$WINEPREFIX/drive_c/windows/syswow64
  if [ ! -f "$WINEPREFIX/.corvane-wow64" ]; then
    "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
    mkdir -p "$wow"
    ln -f "$w32root"/usr/lib/i386-linux-gnu/wine/i386-windows/* "$wow"/ 2>/dev/null ||
      cp -f "$w32root"/usr/lib/i386-linux-gnu/wine/i386-windows/* "$wow"/
    cp -f "$w32root/usr/i686-w64-mingw32/lib/zlib1.dll" "$wow"/
    timeout 600 "$w32root/usr/lib/wine/wine" rundll32 setupapi,InstallHinfSection Wow64Install 128 \
      "\\\\?\\unix$w32root/usr/share/wine/wine.inf" </dev/null >"$WINEPREFIX/wow64-setup.log" 2>&1 || true
    timeout 120 wineserver -w || true
    touch "$WINEPREFIX/.corvane-wow64"
  fi
  wineserver -k 2>/dev/null || true
  ln -sfn "$drive" "$WINEPREFIX/dosdevices/b:"
  make_base "$data/base400" 400 300
  folder "w$w32" "$w32" "$data/base400"
  fresh "w$w32"
  echo "== the 32-bit release over $w32 photos of 400x300, /h 100 (emulated, cores ${cores32:-${cores%%[,-]*}})"
  rc=0
  cores32=${cores32:-${cores%%[,-]*}}
  /usr/bin/time -f '%e %M' -o "$logs/w32.time" taskset -c "$cores32" \
    "$w32root/usr/lib/wine/wine" "$exe32" /index /thumbs /h 100 "B:\\w$w32" > "$logs/w32" 2>&1 || rc=$?
  read -r w m < "$logs/w32.time" || true
  made=$(tr -d '\r' < "$logs/w32" | grep -c "$(comma "$w32") thumbnails made, 0 kept" || true)
  ok=$([ $rc -eq 0 ] && [ "$made" -ge 1 ] && echo pass || echo FAIL)
  rows+=("| 32-bit release, $w32 photos of 400x300, /h 100, emulated on cores $cores32 | exit $rc | $w s, peak $(awk -v m="$m" 'BEGIN { printf "%.0f", m / 1024 }') MiB (the emulator's) | every thumbnail made: $([ "$made" -ge 1 ] && echo yes || echo no) | no running out of memory | $ok |")
fi
load_after=$(uptime)

echo
echo "load before: $load_before"
echo "load after:  $load_after"
echo "cores: $cores; photos of 800x600 (every fifth 600x800), hard links of 200"
echo
echo "| figure | small / plain | large / again | ratio | goal | result |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
