#!/usr/bin/env bash
# The codec on PNGs and GIFs against ImageMagick, and against the codec of another revision
# (by default main: GDI+ before the PNG and GIF decoders were the program's own). Makes, once,
# COUNT PNGs of 4000x3000 and COUNT single-frame GIFs of 1000x1000 from the thumbnail
# benchmark's photos (bench/win32/thumbs/make_photos.py, then make_formats.py: DISTINCT of them
# made, the rest hard links to those), and times
# making 200-pixel-high thumbnails of them:
#   - this tree's codec and the other revision's, under wine64, one worker per processor
#     (corvane_codec_bench; the other revision is built from `git archive` with this tree's
#     benchmark program), milliseconds of wall time per picture;
#   - ImageMagick's convert (Debian's, /usr/bin/convert: another "convert" may come first on
#     the PATH), one process per picture, one at a time per processor, the first frame of each
#     GIF ('file.gif[0]').
# The photos themselves (JPEG) are timed the same way, so that a change of JPEG speed shows.
# Ends with a markdown table. Before the PNG and GIF decoders were the program's own, GDI+ decoded
# them: --base 495e21c is the last such revision.
# Usage: formats.sh [BUILD_DIR] [--count N] [--distinct N] [--photos N] [--rounds N] [--base REV]
#        (default BUILD_DIR build/bench-win64; 300 pictures of each format, 100 distinct, from
#        40 photos, best of 3 rounds, main)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
count=300 distinct=100 photos_count=40 rounds=3 base=main
while [ $# -gt 0 ]; do
  case $1 in
    --count) count=$2; shift 2 ;;
    --photos) photos_count=$2; shift 2 ;;
    --distinct) distinct=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    *) echo "formats.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
here=$root/bench/win32/codec
bench_image_tools

data=$build/formats
echo "== the pictures"
$py "$root/bench/win32/thumbs/make_photos.py" "$data/photos" "$photos_count"
$py "$here/make_formats.py" "$data/photos" "$data/png" "$data/gif" "$count" "$distinct"
njpeg=$(find "$data/photos" -name 'IMG_*.JPG' | wc -l)

echo "== building this tree's codec benchmark and $base's"
bench_build corvane_codec_bench >/dev/null
before=$build/before-$(git -C "$root" rev-parse --short "$base")
if [ ! -f "$before/build/corvane_codec_bench.exe" ]; then
  rm -rf "$before"
  mkdir -p "$before/src"
  git -C "$root" archive "$base" | tar -x -C "$before/src"
  cp "$here/codec_bench.cpp" "$before/src/bench/win32/codec/"
  sed -i 's#target_link_libraries(corvane_codec_bench PRIVATE corvane_platform)#&\ntarget_link_libraries(corvane_codec_bench PRIVATE psapi)#' \
    "$before/src/CMakeLists.txt"
  # A codec from before the thumbnail of twice the size: the benchmark makes thumbnails alone.
  flags=""
  grep -q width2x "$before/src/src/platform/image_codec.h" || flags=-DCORVANE_BENCH_ONE_SIZE
  cmake -S "$before/src" -B "$before/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_TOOLCHAIN_FILE="$before/src/cmake/mingw-x86_64.cmake" >/dev/null
  cmake --build "$before/build" -j 2 --target corvane_codec_bench >/dev/null
fi

bench_prefix
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true

# codec EXE FOLDER W H: milliseconds of wall time per picture, one worker per processor.
codec() {
  local out
  out=$(timeout 3600 /usr/lib/wine/wine64 "$1" "Z:${2//\//\\}" "$3" "$4" 1 --workers-only |
        tr -d '\r')
  echo "$out" >&2
  awk '/workers:/ { print $3 }' <<< "$out"
}
# magick FOLDER EXT SUFFIX [OPTIONS]: milliseconds of wall time per picture, one process per
# processor; SUFFIX follows each file's name ([0]: a GIF's first frame), OPTIONS come before it.
magick() {
  local out=$data/imagemagick start end n
  rm -rf "$out"
  mkdir -p "$out"
  n=$(find "$1" -maxdepth 1 -name "*.$2" | wc -l)
  start=$EPOCHREALTIME
  find "$1" -maxdepth 1 -name "*.$2" -print0 |
    xargs -0 -P "$(nproc)" -n 1 sh -c \
      '"$0" $1 "$4$2" -thumbnail x200 -quality 85 "$3/${4##*/}.jpg"' "$convert" "${4:-}" "$3" "$out"
  end=$EPOCHREALTIME
  [ "$(find "$out" -name '*.jpg' | wc -l)" -eq "$n" ] ||
    { echo "formats.sh: ImageMagick made $(find "$out" -name '*.jpg' | wc -l) of $n" >&2; exit 1; }
  awk -v a="$start" -v b="$end" -v n="$n" 'BEGIN { printf "%.1f", (b - a) * 1000 / n }'
}

least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

rows=()
for kind in png gif jpeg; do
  case $kind in
    png) folder=$data/png w=4000 h=3000 suffix="" what="$count PNGs of 4000x3000" ;;
    gif) folder=$data/gif w=1000 h=1000 suffix="[0]" what="$count GIFs of 1000x1000" ;;
    jpeg) folder=$data/photos w=4000 h=3000 suffix="" what="$njpeg JPEGs of 4000x3000" ;;
  esac
  ext=$kind
  [ $kind = jpeg ] && ext=JPG
  # Round by round, each of the three in turn, so that a busy moment of the shared machine
  # weighs on all of them alike; the best round of each counts.
  options=""
  [ $kind = jpeg ] && options="-define jpeg:size=534x400"  # as for the thumbnail page
  after="" old="" im=""
  for ((r = 1; r <= rounds; r++)); do
    echo "== $what, round $r: this tree"
    after=$(least "$after" "$(codec "$build/corvane_codec_bench.exe" "$folder" $w $h)")
    echo "== $what, round $r: $base"
    old=$(least "$old" "$(codec "$before/build/corvane_codec_bench.exe" "$folder" $w $h)")
    echo "== $what, round $r: ImageMagick"
    im=$(least "$im" "$(magick "$folder" "$ext" "$suffix" "$options")")
  done
  echo "this tree $after ms, $base $old ms, ImageMagick $im ms per picture"
  rows+=("| $what | $after | $old | $im | $(awk -v a="$after" -v b="$im" 'BEGIN { printf "%.2f", a / b }')x | $(awk -v a="$after" -v b="$old" 'BEGIN { printf "%.2f", a / b }')x |")
done
echo
echo "| pictures ($(nproc) at a time) | this tree, ms each | $base, ms each | ImageMagick, ms each | this tree / ImageMagick | this tree / $base |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
