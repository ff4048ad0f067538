#!/usr/bin/env bash
# The thumbnail page benchmark. Builds the Windows x86_64 program, makes 300 camera-like photos
# of 4000x3000 once (bench/win32/thumbs/make_photos.py), and in one run measures:
#   1. making their thumbnails, "corvane /index /thumbs" on a folder without any, as a whole
#      process under wine64, pair by pair against ImageMagick over the same photos, one process
#      per core, with a size hint and -auto-orient into the same 200-pixel-high box;
#   2. a second run with nothing changed against today's page ("corvane /index", no /thumbs)
#      on the same folder, pair by pair; the second run must make and rewrite no thumbnail;
#   3. the thumbnail page in headless Chromium (bench/win32/thumbs/page_bench.js): first paint,
#      load event, peak memory of all the browser's processes, every thumbnail loaded at its
#      HEIGHT x WIDTH; and today's page of the same folder once, for comparison.
# It ends with one markdown table of every figure, its goal and whether it was met. No X
# server: the batch mode needs none. Missing tools (numpy, PIL, ImageMagick, Chromium, Node)
# are installed with apt-get, puppeteer-core with npm under the build folder.
# Usage: bench-thumbs-wine.sh [BUILD_DIR] [--pairs N] [--second-pairs N] [--page-runs N]
#                             [--count N]
#        (default BUILD_DIR: build/bench-win64; 3 pairs of thumbnail making, 5 pairs of second
#        runs, 3 openings of the thumbnail page; --count makes a smaller set of photos, for a
#        quick try of the script: the goals are for 300)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
pairs=3 second_pairs=5 page_runs=3 count=300
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --second-pairs) second_pairs=$2; shift 2 ;;
    --page-runs) page_runs=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    *) echo "bench-thumbs-wine: unknown option $1" >&2; exit 2 ;;
  esac
done
here=$root/bench/win32/thumbs
box=200
# python3 may be a shim of another Python without numpy; /usr/bin/convert is ImageMagick's
# (another "convert" may come first on the PATH).
py=/usr/bin/python3 convert=/usr/bin/convert identify=/usr/bin/identify

# The tools, from Debian's packages where missing.
need=()
$py -c 'import numpy' 2>/dev/null || need+=(python3-numpy)
$py -c 'import PIL' 2>/dev/null || need+=(python3-pil)
{ [ -x $convert ] && $convert -version | grep -q ImageMagick; } || need+=(imagemagick)
[ -x /usr/bin/chromium ] || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
node_dir=$build/bench-node
if [ ! -f "$node_dir/node_modules/puppeteer-core/package.json" ]; then
  echo "== installing puppeteer-core"
  mkdir -p "$node_dir"
  # Major version 24 still runs on Debian 12's Node 18.
  npm install --prefix "$node_dir" --no-audit --no-fund --silent puppeteer-core@24
fi

bench_build corvane

# The photos, made once; every 25th with orientation 6.
data=$build/thumbs-$count
photos=$data/photos
echo "== the photos"
$py "$here/make_photos.py" "$photos" $count
mapfile -t sizes < <(stat -c %s "$photos"/IMG_*.JPG | sort -n)
[ ${#sizes[@]} -eq $count ] || { echo "bench-thumbs-wine: ${#sizes[@]} photos, not $count" >&2; exit 1; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1048576 }'; }
size_min=$(mb "${sizes[0]}") size_med=$(mb "${sizes[$((count / 2))]}") size_max=$(mb "${sizes[-1]}")
sizes_ok=$(awk -v a="${sizes[0]}" -v b="${sizes[-1]}" \
           'BEGIN { print (a >= 2 * 1048576 && b <= 5 * 1048576) ? "pass" : "FAIL" }')
turned=$($identify -format '%[EXIF:Orientation]' "$photos/IMG_0025.JPG")
upright=$($identify -format '%[EXIF:Orientation]' "$photos/IMG_0001.JPG")
read -r sample_w sample_h < <($identify -format '%w %h\n' "$photos/IMG_0001.JPG")
echo "sizes $size_min to $size_max MiB (median $size_med); IMG_0001 ${sample_w}x$sample_h" \
     "orientation $upright, IMG_0025 orientation $turned"

# The folder the program works on: B:\photos, the photos linked (not copied) into it, so that
# a fresh folder is only a matter of removing what the program wrote.
drive=$data/drive
folder=$drive/photos
mkdir -p "$folder"
for f in "$photos"/IMG_*.JPG; do
  [ -e "$folder/${f##*/}" ] || ln "$f" "$folder/"
done
fresh() { rm -rf "$folder/Corvane.thumbs" "$folder/Corvane.htm"; }

bench_prefix "$drive"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true

logs=$data/logs
rm -rf "$logs"
mkdir -p "$logs"
# run NAME COMMAND...: runs the command as a whole process, its output into logs/NAME, and
# prints its wall seconds. A failed run ends the benchmark.
run() {
  local name=$1 start end rc=0
  shift
  start=$EPOCHREALTIME
  "$@" > "$logs/$name" 2>&1 || rc=$?
  end=$EPOCHREALTIME
  if [ $rc -ne 0 ]; then
    echo "bench-thumbs-wine: $name exited $rc:" >&2
    tail -5 "$logs/$name" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
corvane() { /usr/lib/wine/wine64 "$build/corvane.exe" /index "$@" 'B:\photos'; }
# ImageMagick, one process per core, decoding at the scale the size hint allows.
im_out=$data/imagemagick
magick() {
  rm -rf "$im_out"
  mkdir -p "$im_out"
  find "$folder" -maxdepth 1 -name '*.JPG' -print0 |
    xargs -0 -P "$(nproc)" -n 1 sh -c '"$0" -define jpeg:size="$1" "$4" -auto-orient \
      -thumbnail x"$2" -quality 85 "$3/${4##*/}.jpg"' "$convert" "$1" $box "$im_out"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median2() { awk -v m="$(median "$@")" 'BEGIN { printf "%.2f", m }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print v + 0 <= g + 0 ? "pass" : "FAIL" }'; }
expect_line() {  # LOG TEXT: the program's line for the folder reads so
  tr -d '\r' < "$logs/$1" | grep -qF "$2" || {
    echo "bench-thumbs-wine: $1 does not say \"$2\":" >&2; cat "$logs/$1" >&2; exit 1; }
}

# 1. Making the thumbnails. The hint of twice the box is ImageMagick's usual advice (it then
# decodes at 1/4 scale); the hint of the box itself lets it decode at 1/8, as the program does.
hint2=$(((2 * box * sample_w + sample_h - 1) / sample_h))x$((2 * box))
hint1=$(((box * sample_w + sample_h - 1) / sample_h))x$box
echo "== making $count thumbnails: corvane /index /thumbs against ImageMagick ($(nproc) processes)"
fresh; run warm-corvane corvane /thumbs >/dev/null
run warm-magick magick "$hint2" >/dev/null
make_c=() make_m2=() make_m1=() make_r2=() make_r1=()
for ((i = 1; i <= pairs; i++)); do
  fresh
  c=$(run "make-corvane-$i" corvane /thumbs)
  expect_line "make-corvane-$i" "($count images, $count thumbnails made, 0 kept, 0 not decoded)"
  m2=$(run "make-magick2-$i" magick "$hint2")
  m1=$(run "make-magick1-$i" magick "$hint1")
  made=$(find "$im_out" -name '*.jpg' | wc -l)
  [ "$made" -eq $count ] || { echo "bench-thumbs-wine: ImageMagick made $made thumbnails" >&2; exit 1; }
  make_c+=("$c") make_m2+=("$m2") make_m1+=("$m1")
  make_r2+=("$(ratio "$c" "$m2")") make_r1+=("$(ratio "$c" "$m1")")
  echo "pair $i: corvane $c s, ImageMagick $m2 s (hint $hint2), $m1 s (hint $hint1):" \
       "${make_r2[-1]}x, ${make_r1[-1]}x"
done
# The program's portrait thumbnails are the turned photos, as ImageMagick's are.
portrait=$(grep -c 'HEIGHT="200" WIDTH="150"' "$folder/Corvane.htm" || true)
im_portrait=$($identify -format '%h %w\n' "$im_out"/*.jpg | grep -c '^200 150$' || true)
turned_count=$((count / 25))

# 2. The second run with nothing changed, against today's page of the same folder.
echo "== second run: corvane /index /thumbs (all thumbnails current) against corvane /index"
snapshot() { (cd "$folder/Corvane.thumbs" && stat -c '%n %i %y %z %s' -- * | sort); }
snapshot > "$logs/thumbs-before"
run warm-again corvane /thumbs >/dev/null
run warm-today corvane >/dev/null
again=() today=() again_r=()
for ((i = 1; i <= second_pairs; i++)); do
  a=$(run "again-$i" corvane /thumbs)
  expect_line "again-$i" "($count images, 0 thumbnails made, $count kept, 0 not decoded)"
  t=$(run "today-$i" corvane)
  again+=("$a") today+=("$t") again_r+=("$(ratio "$a" "$t")")
  echo "pair $i: corvane /thumbs $a s, corvane $t s: ${again_r[-1]}x"
done
snapshot > "$logs/thumbs-after"
if cmp -s "$logs/thumbs-before" "$logs/thumbs-after" && [ -s "$logs/thumbs-before" ]; then
  untouched=pass
else
  untouched=FAIL
  diff "$logs/thumbs-before" "$logs/thumbs-after" | head >&2 || true
fi
thumb_files=$(wc -l < "$logs/thumbs-after")

# 3. The pages in Chromium. The pages' image links are Windows file URLs (file:///B|\photos\..);
# Chromium opens a copy in which only the drive prefix of each image URL is replaced by the
# Linux folder of the drive and the backslashes turned into slashes (as scripts/render-page.sh
# does, but the LOADING="lazy" stays: it is part of what is measured). The page is in the ANSI
# code page and does not say so: the copy starts with a meta charset naming it.
pages=$data/pages
mkdir -p "$pages"
. "$root/scripts/url-path.sh"
drive_url="file://$(url_path "$drive")"
browser_copy() {
  {
    printf '<meta charset="windows-1252">'
    LC_ALL=C sed -E \
      -e "s#SRC= \"file:///[A-Za-z]\\|\\\\#SRC= \"${drive_url}/#g" \
      -e ':slash' -e "s#(SRC= \"file://[^\"\\\\]*)\\\\#\\1/#" -e 't slash' "$folder/Corvane.htm"
  } > "$1"
}
run page-today corvane >/dev/null
browser_copy "$pages/today.htm"
run page-thumbs corvane /thumbs >/dev/null
browser_copy "$pages/thumbs.htm"
export NODE_PATH=$node_dir/node_modules
field() { $py -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }
gib() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1073741824 }'; }
echo "== the thumbnail page in Chromium"
# The floor: the same browser, the same way, on a page of one line of text.
printf '<HTML><BODY>Corvane</BODY></HTML>\r\n' > "$pages/floor.htm"
# The page's own text: the thumbnail page with its image links taken out, so that what the
# thumbnails add to the first paint shows apart from what 300 entries of text cost.
LC_ALL=C sed -E 's#<A HREF=[^>]*><IMG[^>]*></A>##' "$pages/thumbs.htm" > "$pages/text.htm"
paint=() load=() peak=() scrolled=() all_loaded=pass checked="" floor=() text=()
for ((i = 1; i <= page_runs; i++)); do
  j=$(node "$here/page_bench.js" "$pages/floor.htm")
  echo "$j"
  floor+=("$(field "$j" firstPaint)")
  j=$(node "$here/page_bench.js" "$pages/text.htm")
  echo "$j"
  text+=("$(field "$j" firstPaint)")
  j=$(node "$here/page_bench.js" "$pages/thumbs.htm" --thumbnails)
  echo "$j"
  paint+=("$(field "$j" firstPaint)") load+=("$(field "$j" load)")
  peak+=("$(field "$j" peakBytes)") scrolled+=("$(field "$j" peakScrolledBytes)")
  images=$(field "$j" images) entries=$(field "$j" entries) at_size=$(field "$j" atSize)
  checked+="${checked:+, }$at_size/$images"
  [ "$images" -eq $count ] && [ "$entries" -eq $count ] && [ "$at_size" -eq $count ] ||
    all_loaded=FAIL
done
echo "== today's page in Chromium"
j=$(node "$here/page_bench.js" "$pages/today.htm" --timeout 300)
echo "$j"
t_paint=$(field "$j" firstPaint) t_load=$(field "$j" load) t_peak=$(field "$j" peakBytes)
t_loaded=$(field "$j" loaded) t_images=$(field "$j" images)

# The table.
list() { local IFS=/; printf '%s' "$*"; }
make_med=$(median2 "${make_r2[@]}") make_med1=$(median2 "${make_r1[@]}")
again_med=$(median2 "${again_r[@]}")
paint_med=$(median "${paint[@]}") load_med=$(median "${load[@]}")
peak_med=$(gib "$(median "${peak[@]}")") scrolled_med=$(gib "$(median "${scrolled[@]}")")
peak_max=$(gib "$(printf '%s\n' "${peak[@]}" | sort -g | tail -1)")
portrait_ok=$([ "$portrait" -eq $turned_count ] && [ "$im_portrait" -eq $turned_count ] &&
              echo pass || echo FAIL)
echo
cat <<EOF
| what | measured | goal | result |
|---|---|---|---|
| photos: $count JPEGs of ${sample_w}x$sample_h, size min / median / max | $size_min / $size_med / $size_max MiB | 2–5 MiB | $sizes_ok |
| photos: EXIF orientation read back (IMG_0001 / IMG_0025) | $upright / $turned | 1 / 6 | $([ "$upright/$turned" = 1/6 ] && echo pass || echo FAIL) |
| making $count thumbnails: corvane /index /thumbs, wine64, median of $pairs (s) | $(median "${make_c[@]}") ($(list "${make_c[@]}")) | | |
| making: ImageMagick, $(nproc) processes, hint $hint2 (twice the box), median (s) | $(median "${make_m2[@]}") ($(list "${make_m2[@]}")) | | |
| making: ratio corvane / ImageMagick (hint $hint2), pair by pair, median | **${make_med}x** ($(list "${make_r2[@]}")) | ≤ 1.5x | $(verdict "$make_med" 1.5) |
| making: ImageMagick, hint $hint1 (the box: it decodes at 1/8 too), median (s) | $(median "${make_m1[@]}") ($(list "${make_m1[@]}")) | | |
| making: ratio corvane / ImageMagick (hint $hint1), pair by pair, median | ${make_med1}x ($(list "${make_r1[@]}")) | (≤ 1.5x) | $(verdict "$make_med1" 1.5) |
| orientation 6 photos with portrait thumbnails, corvane / ImageMagick | $portrait / $im_portrait of $turned_count | all | $portrait_ok |
| second run, nothing changed: corvane /index /thumbs, median of $second_pairs (s) | $(median "${again[@]}") ($(list "${again[@]}")) | | |
| second run: today's page, corvane /index, median (s) | $(median "${today[@]}") ($(list "${today[@]}")) | | |
| second run: ratio, pair by pair, median | **${again_med}x** ($(list "${again_r[@]}")) | ≤ 1.2x | $(verdict "$again_med" 1.2) |
| second run: "0 thumbnails made", no thumbnail rewritten (inode, mtime, ctime of $thumb_files files) | every run | none rewritten | $untouched |
| thumbnail page in Chromium: first paint, median of $page_runs (s) | **$paint_med** ($(list "${paint[@]}")) | ≤ 0.3 s | $(verdict "$paint_med" 0.3) |
| the browser's floor: first paint of a one-line page, same way, median (s) | $(median "${floor[@]}") ($(list "${floor[@]}")) | | |
| the thumbnail page's text alone (image links taken out): first paint, median (s) | $(median "${text[@]}") ($(list "${text[@]}")) | | |
| thumbnail page: load event, median (s) | $load_med ($(list "${load[@]}")) | | |
| thumbnail page: peak browser memory (summed PSS) during the load, median / max (GiB) | **$peak_med** / $peak_max | ≤ 0.6 GiB | $(verdict "$peak_max" 0.6) |
| thumbnail page: peak after scrolling to the end, all thumbnails loaded, median (GiB) | $scrolled_med | | |
| thumbnail page: images loaded at their HEIGHT x WIDTH, of the page's entries | $checked | all $count | $all_loaded |
| today's page in Chromium, once: first paint (s) | $t_paint | | |
| today's page: load event (s) | $t_load | | |
| today's page: peak browser memory (GiB) | $(gib "$t_peak") | | |
| today's page: images loaded | $t_loaded/$t_images | | |
EOF
