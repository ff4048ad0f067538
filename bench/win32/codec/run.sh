#!/usr/bin/env bash
# Builds the codec benchmark for x86_64, makes camera-like JPEGs once (4000x3000, smooth noise
# that compresses to 2-3 MB as camera files do; every fourth one with orientation 6 by name),
# and runs it under wine64: each photo's thumbnail alone and with the one of twice the size.
# Usage: bench/win32/codec/run.sh [BUILD_DIR] [PHOTOS] [ROUNDS]  (default build/bench-win64, 12, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/bench-win64}
count=${2:-12}
rounds=${3:-3}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" >/dev/null
cmake --build "$build" -j 2 --target corvane_codec_bench >/dev/null

data=$build/codec-photos
mkdir -p "$data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((i = 1; i <= count; i++)); do
  name=$(printf 'IMG_%04d' "$i")
  [ $((i % 4)) -eq 0 ] && name+=-o6
  [ -f "$data/$name.jpg" ] && continue
  for c in 1 2 3; do
    pgmnoise -randomseed=$((i * 3 + c)) 500 375 | pamscale 8 > "$tmp/$c.pgm"
  done
  rgb3toppm "$tmp/1.pgm" "$tmp/2.pgm" "$tmp/3.pgm" | pnmtojpeg -quality=90 > "$data/$name.jpg"
done

export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
timeout 1200 /usr/lib/wine/wine64 "$build/corvane_codec_bench.exe" "Z:${data//\//\\}" 4000 3000 "$rounds"
