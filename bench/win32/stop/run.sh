#!/usr/bin/env bash
# Esc to a window that answers again, while decoder-hostile photos are being decoded: the real
# corvane.exe (the Windows x86_64 build, under wine64 in a virtual X server) with File >
# Thumbnails ticked, on a folder of drive B: holding the 704-scan JPEG and the 2,000-frame GIF
# of the full hostile set (tests/tools/make-hostile.sh) and three normal photos after them in
# the list. The driver (corvane_stop_bench, stop_bench.cpp) clicks Display, presses Esc a moment
# after the caption shows the run, and measures the longest the window leaves input waiting from
# the Esc until the run has ended (probing it with WM_NULL, one probe after the other), and the
# time until the run has ended; see there for why probes. Ends with a markdown table of the
# medians against the goal: Esc to answering input in 0.3 s at most, median of 5.
# The photos are made once into stop-bench/photos in the build folder (again when the script
# that makes them changes); the round-by-round output goes to stop-bench/last-run.txt.
# Usage: run.sh [BUILD_DIR] [--rounds N] [--wait MS] [--limit SECONDS]
#        (default BUILD_DIR: build/bench-win64; 5 rounds; Esc 200 ms after the run shows; each
#        round given 180 s at most to answer and end)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
rounds=5 wait=200 limit=180
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --wait) wait=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    *) echo "stop: unknown argument $1" >&2; exit 2 ;;
  esac
done
goal_ms=300

bench_build corvane corvane_stop_bench >/dev/null

data=$build/stop-bench
photos=$data/photos
slow=(gif-2000-frames.gif jpeg-704-scans.jpg)
names=("${slow[@]}" normal-photo.gif normal-photo.jpg normal-photo.png)
# Made again when the script that makes them has changed, or when one is missing.
maker=$(cat "$root/tests/tools/make-hostile.sh" "$root/tests/tools/make_hostile.py" | sha256sum)
missing=0
for name in "${names[@]}"; do [ -f "$photos/$name" ] || missing=1; done
if [ $missing = 1 ] || [ "$(cat "$photos/.made-by" 2>/dev/null)" != "$maker" ]; then
  echo "== making the photos (full size) into $photos"
  rm -rf "$photos"
  "$root/tests/tools/make-hostile.sh" --full "$photos" "${names[@]}"
  echo "$maker" > "$photos/.made-by"
fi

drive=$data/drive
rm -rf "$drive"
mkdir -p "$drive/stop"
for name in "${names[@]}"; do
  ln "$photos/$name" "$drive/stop/" 2>/dev/null || cp "$photos/$name" "$drive/stop/"
done
bench_prefix "$drive"

windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
args=(--exe "$(windows "$build/corvane.exe")" --folder 'B:\stop' --rounds "$rounds"
      --wait-ms "$wait" --limit-s "$limit")
for name in "${slow[@]}"; do args+=(--slow "$name"); done
log=$data/last-run.txt
echo "== Esc while ${slow[*]} are being decoded, $rounds rounds"
# xvfb-run runs through /bin/sh, which drops exported shell functions: the steps go as text.
inner='wineserver -p
timeout 120 /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
rc=0
/usr/lib/wine/wine64 "$@" </dev/null || rc=$?
wineserver -k 2>/dev/null || true
exit $rc'
rc=0
timeout -k 30 $(((limit + 120) * rounds + 300)) xvfb-run -a -s "-screen 0 1024x768x24" \
  bash -c "$inner" inner "$build/corvane_stop_bench.exe" "${args[@]}" 2>&1 | sed -u 's/\r$//' |
  tee "$log" || rc=$?

# The table, from the driver's last lines.
medians=$(grep -E '^medians ' "$log" || true)
if [ -z "$medians" ]; then
  echo "stop: the driver gave no medians (see $log)" >&2
  exit 1
fi
field() { sed -nE "s/.* $1=([^ ]+).*/\1/p" <<< " $medians"; }
seconds() { awk -v ms="$1" 'BEGIN { if (ms == "-") print "-"; else printf "%.2f", ms / 1000 }'; }
answered=$(field answered_ms) ended=$(field ended_ms) decoding=$(field decoding_ms)
problems=$(field problems)
verdict=$(awk -v ms="$answered" -v goal=$goal_ms \
  'BEGIN { print (ms == "-") ? "not measured" : (ms <= goal ? "met" : "**missed**") }')
# The build's decoders: GDI+ for GIF and PNG and a JPEG decode that never looks at the stop flag
# are the old ones.
if grep -q 'DecodeWithGdiPlus' "$root/src/platform/win32/image_codec.cpp"; then
  decoders="old decoders (GDI+ for GIF and PNG; JPEG decodes run to their end)"
else
  decoders="the program's own decoders"
fi
cut_off=$(grep -E '^slow ' "$log" |
  awk -v n="$rounds" '{ sub(/written=/, "", $3); sub(/failed=/, "", $4)
    printf "%s%s: thumbnail written in %d of %d rounds, in failed.txt in %d", sep, $2, $3, n, $4
    sep = "; " }')

echo
echo "Esc to a window that answers again, corvane.exe under wine64, $decoders;" \
     "commit $(git -C "$root" rev-parse --short HEAD); $rounds rounds, Esc $wait ms after the" \
     "run shows${problems:+, $problems round(s) with a problem}:"
echo
echo "| measure | median s | goal |"
echo "|---|---|---|"
echo "| Esc to answering input: the longest a WM_NULL waited for its answer, from Esc to the run's end | $(seconds "$answered") | at most $(seconds $goal_ms): $verdict |"
echo "| the same while the photos are decoded, in the $wait ms before Esc | $(seconds "$decoding") | |"
echo "| Esc to the run's end (caption and Display back) | $(seconds "$ended") | |"
echo
echo "The slow photos: $cut_off."
exit $rc
