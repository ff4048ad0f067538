#!/usr/bin/env bash
# The gallery page benchmark. Builds the Windows x86_64 program, makes 300 camera-like photos
# of 4000x3000 once (bench/win32/thumbs/make_photos.py), and in one run measures:
#   1. making their thumbnails and those of twice the size (@2x), "corvane /index /thumbs" on a
#      folder without any, as a whole process under wine64, pair by pair against ImageMagick
#      making the thumbnails alone over the same photos, one process per core, with a size hint
#      of twice the box and -auto-orient into the same 200-pixel-high box;
#   2. a second run with nothing changed against today's page ("corvane /index", no /thumbs)
#      on the same folder, pair by pair; the second run must make and rewrite no thumbnail;
#   3. the gallery page in headless Chromium on a 1280x800 screen, at device scale factors 1
#      and 2 (bench/win32/thumbs/page_bench.js): first paint, load event, peak memory of all
#      the browser's processes, every thumbnail loaded at its size (the @2x ones at scale 2);
#      the photos wholly on the first screen at about the size their thumbnails were made, for the
#      default box and for /h 120 (a copy of the folder, its thumbnails made once, untimed);
#      and today's page of the same folder once, for comparison.
# It ends with one markdown table of every figure, its goal and whether it was met. No X
# server: the batch mode needs none. Missing tools (numpy, PIL, ImageMagick, Chromium, Node)
# are installed with apt-get, puppeteer-core with npm under the build folder.
# Usage: bench-thumbs-wine.sh [BUILD_DIR] [--pairs N] [--second-pairs N] [--page-runs N]
#                             [--count N]
#        (default BUILD_DIR: build/bench-win64; 3 pairs of thumbnail making, 5 pairs of second
#        runs, 3 openings of the gallery page at each scale; --count makes a smaller set of
#        photos, for a quick try of the script: the goals are for 300)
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
bench_image_tools chromium:/usr/bin/chromium nodejs:node npm:npm
node_dir=$build/bench-node
if [ ! -f "$node_dir/node_modules/puppeteer-core/package.json" ]; then
  echo "== installing puppeteer-core"
  mkdir -p "$node_dir"
  # Major version 24 still runs on Debian 12's Node 18.
  npm install --prefix "$node_dir" --no-audit --no-fund --silent puppeteer-core@24
fi

bench_build corvane

# The photos, made once; every 25th with orientation 6 (portrait once turned).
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
# a fresh folder is only a matter of removing what the program wrote; B:\photos120 the same,
# for the page of a 120-pixel-high box.
drive=$data/drive
folder=$drive/photos folder120=$drive/photos120
mkdir -p "$folder" "$folder120"
for f in "$photos"/IMG_*.JPG; do
  [ -e "$folder/${f##*/}" ] || ln "$f" "$folder/"
  [ -e "$folder120/${f##*/}" ] || ln "$f" "$folder120/"
done
fresh() { rm -rf "$folder/Corvane.thumbs" "$folder"/*.htm; }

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
corvane120() { /usr/lib/wine/wine64 "$build/corvane.exe" /index /thumbs /h 120 'B:\photos120'; }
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
# A count as the program writes it: grouped by the thousands separator of Wine's default
# en-US locale.
grouped() { printf '%s' "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
shown=$(grouped $count)

expect_line() {  # LOG TEXT: the program's line for the folder reads so
  tr -d '\r' < "$logs/$1" | grep -qF "$2" || {
    echo "bench-thumbs-wine: $1 does not say \"$2\":" >&2; cat "$logs/$1" >&2; exit 1; }
}

# 1. Making the thumbnails. The hint of twice the box is ImageMagick's usual advice (it then
# decodes at 1/4 scale, as the program does for the @2x thumbnails).
hint2=$(((2 * box * sample_w + sample_h - 1) / sample_h))x$((2 * box))
echo "== making $count thumbnails and their @2x: corvane /index /thumbs against ImageMagick" \
     "making the thumbnails alone ($(nproc) processes)"
fresh; run warm-corvane corvane /thumbs >/dev/null
run warm-magick magick "$hint2" >/dev/null
make_c=() make_m=() make_r=()
for ((i = 1; i <= pairs; i++)); do
  fresh
  c=$(run "make-corvane-$i" corvane /thumbs)
  expect_line "make-corvane-$i" "($shown images, $shown thumbnails made, 0 kept, 0 not decoded)"
  m=$(run "make-magick-$i" magick "$hint2")
  made=$(find "$im_out" -name '*.jpg' | wc -l)
  [ "$made" -eq $count ] || { echo "bench-thumbs-wine: ImageMagick made $made thumbnails" >&2; exit 1; }
  make_c+=("$c") make_m+=("$m") make_r+=("$(ratio "$c" "$m")")
  echo "pair $i: corvane $c s, ImageMagick $m s (hint $hint2): ${make_r[-1]}x"
done
# Every photo has twice the box: each has its @2x thumbnail, twice the size to a pixel (the two
# sizes are rounded each on its own).
thumbs=$folder/Corvane.thumbs
twice_made=$(find "$thumbs" -name '*@2x.jpg' | wc -l)
sizes_of() {  # NAME: the thumbnail's and the @2x's sizes, "WxH / WxH"
  local one two
  one=$($identify -format '%wx%h' "$thumbs"/*/"$1.jpg" 2>/dev/null || echo none)
  two=$($identify -format '%wx%h' "$thumbs"/*/"$1@2x.jpg" 2>/dev/null || echo none)
  echo "$one / $two"
}
twice_sizes="$(sizes_of IMG_0001.JPG), $(sizes_of IMG_0025.JPG)"
twice_ok=$($py - "$twice_made" $count "$twice_sizes" <<'PY'
import re, sys
made, count, sizes = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
pairs = re.findall(r"(\d+)x(\d+) / (\d+)x(\d+)", sizes)
ok = made == count and len(pairs) == 2 and all(
    abs(int(w2) - 2 * int(w)) <= 1 and abs(int(h2) - 2 * int(h)) <= 1 for w, h, w2, h2 in pairs)
print("pass" if ok else "FAIL")
PY
)
# The program's portrait thumbnails are the turned photos, as ImageMagick's are.
portrait=$(grep -Eoi '<IMG [^>]*>' "$folder/Corvane.htm" |
           grep -Eci '(WIDTH="150" HEIGHT="200")|(HEIGHT="200" WIDTH="150")' || true)
im_portrait=$($identify -format '%h %w\n' "$im_out"/*.jpg | grep -c '^200 150$' || true)
turned_count=$((count / 25))

# 2. The second run with nothing changed, against today's page of the same folder.
echo "== second run: corvane /index /thumbs (all thumbnails current) against corvane /index"
snapshot() { (cd "$folder/Corvane.thumbs" && find . -type f -exec stat -c '%n %i %y %z %s' -- {} + | sort); }
snapshot > "$logs/thumbs-before"
run warm-again corvane /thumbs >/dev/null
run warm-today corvane >/dev/null
again=() today=() again_r=()
for ((i = 1; i <= second_pairs; i++)); do
  a=$(run "again-$i" corvane /thumbs)
  expect_line "again-$i" "($shown images, 0 thumbnails made, $shown kept, 0 not decoded)"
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

# 3. The pages in Chromium. The gallery page's links are relative: Chromium opens a copy of it
# beside the photos. Today's page links to its images with Windows file URLs
# (file:///B|\photos\..): Chromium opens a copy in which only the drive prefix of each image URL
# is replaced by the Linux folder of the drive and the backslashes turned into slashes (as
# scripts/render-page.sh does); the page is in the ANSI code page and does not say so: the copy
# starts with a meta charset naming it.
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
run page-gallery corvane /thumbs >/dev/null
cp "$folder/Corvane.htm" "$folder/bench-gallery.htm"
run page-gallery120 corvane120 >/dev/null
cp "$folder120/Corvane.htm" "$folder120/bench-gallery.htm"
if grep -q 'CLASS="gallery"' "$folder/bench-gallery.htm"; then is_gallery=pass; else is_gallery=FAIL; fi
export NODE_PATH=$node_dir/node_modules
field() { $py -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }
gib() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1073741824 }'; }
echo "== the gallery page in Chromium"
# The floor: the same browser, the same way, on a page of one line of text.
printf '<HTML><BODY>Corvane</BODY></HTML>\r\n' > "$pages/floor.htm"
# The page's own text: the gallery page with its pictures taken out, so that what the
# thumbnails add to the first paint shows apart from what 300 tiles of text cost.
LC_ALL=C sed -E 's#<A HREF=[^>]*><IMG[^>]*></A>##' "$folder/bench-gallery.htm" \
  > "$folder/bench-text.htm"
floor=() text=()
declare -A paint load peak scrolled checked twice loaded_ok=([1]=pass [2]=pass)
for ((i = 1; i <= page_runs; i++)); do
  j=$(node "$here/page_bench.js" "$pages/floor.htm")
  echo "$j"
  floor+=("$(field "$j" firstPaint)")
  j=$(node "$here/page_bench.js" "$folder/bench-text.htm")
  echo "$j"
  text+=("$(field "$j" firstPaint)")
  for scale in 1 2; do
    j=$(node "$here/page_bench.js" "$folder/bench-gallery.htm" --gallery --scale $scale)
    echo "$j"
    paint[$scale]+=" $(field "$j" firstPaint)" load[$scale]+=" $(field "$j" load)"
    peak[$scale]+=" $(field "$j" peakBytes)" scrolled[$scale]+=" $(field "$j" peakScrolledBytes)"
    images=$(field "$j" images) tiles=$(field "$j" tiles) at_size=$(field "$j" atSize)
    n2=$(field "$j" twice)
    checked[$scale]+="${checked[$scale]:+, }$at_size/$images"
    twice[$scale]+="${twice[$scale]:+, }$n2"
    # At scale 2 every picture is an @2x thumbnail: each photo has twice the box.
    [ "$images" -eq $count ] && [ "$tiles" -eq $count ] && [ "$at_size" -eq $count ] &&
      { [ $scale = 1 ] || [ "$n2" -eq $count ]; } || loaded_ok[$scale]=FAIL
    if [ $scale = 1 ]; then on_screen=$(field "$j" onScreen) screen=$(field "$j" screen); fi
  done
done
j=$(node "$here/page_bench.js" "$folder120/bench-gallery.htm" --gallery --scale 1)
echo "$j"
on_screen120=$(field "$j" onScreen)
echo "== today's page in Chromium"
j=$(node "$here/page_bench.js" "$pages/today.htm" --timeout 300)
echo "$j"
t_paint=$(field "$j" firstPaint) t_load=$(field "$j" load) t_peak=$(field "$j" peakBytes)
t_loaded=$(field "$j" loaded) t_images=$(field "$j" images)

# The table.
list() { local IFS=/; printf '%s' "$*"; }
at_least() { awk -v v="$1" -v g="$2" 'BEGIN { print (v + 0 >= g + 0) ? "pass" : "FAIL" }'; }
make_med=$(median2 "${make_r[@]}")
again_med=$(median2 "${again_r[@]}")
portrait_ok=$([ "$portrait" -eq $turned_count ] && [ "$im_portrait" -eq $turned_count ] &&
              echo pass || echo FAIL)
# page_rows SCALE: the gallery page's rows at that device scale factor.
page_rows() {
  local s=$1 v paint_med peak_max
  read -ra v <<< "${paint[$s]}"
  paint_med=$(median "${v[@]}")
  echo "| gallery page at scale $s: first paint, median of $page_runs (s) | **$paint_med** ($(list "${v[@]}")) | ≤ 0.3 s | $(verdict "$paint_med" 0.3) |"
  read -ra v <<< "${load[$s]}"
  echo "| gallery page at scale $s: load event, median (s) | $(median "${v[@]}") ($(list "${v[@]}")) | | |"
  read -ra v <<< "${peak[$s]}"
  peak_max=$(gib "$(printf '%s\n' "${v[@]}" | sort -g | tail -1)")
  echo "| gallery page at scale $s: peak browser memory (summed PSS) during the load, median / max (GiB) | **$(gib "$(median "${v[@]}")")** / $peak_max | ≤ 0.6 GiB | $(verdict "$peak_max" 0.6) |"
  read -ra v <<< "${scrolled[$s]}"
  echo "| gallery page at scale $s: peak after scrolling to the end, every picture loaded, median (GiB) | $(gib "$(median "${v[@]}")") | | |"
  if [ "$s" = 1 ]; then
    echo "| gallery page at scale 1: pictures loaded at their WIDTH x HEIGHT, of the tiles | ${checked[1]} | all $count | ${loaded_ok[1]} |"
  else
    echo "| gallery page at scale $s: pictures loaded from their @2x thumbnails at twice WIDTH x HEIGHT, of the tiles (@2x) | ${checked[$s]} (${twice[$s]}) | all $count | ${loaded_ok[$s]} |"
  fi
}
echo
cat <<EOF
| what | measured | goal | result |
|---|---|---|---|
| photos: $count JPEGs of ${sample_w}x$sample_h, size min / median / max | $size_min / $size_med / $size_max MiB | 2–5 MiB | $sizes_ok |
| photos: EXIF orientation read back (IMG_0001 / IMG_0025) | $upright / $turned | 1 / 6 | $([ "$upright/$turned" = 1/6 ] && echo pass || echo FAIL) |
| making $count thumbnails and their @2x: corvane /index /thumbs, wine64, median of $pairs (s) | $(median "${make_c[@]}") ($(list "${make_c[@]}")) | | |
| making the thumbnails alone: ImageMagick, $(nproc) processes, hint $hint2 (twice the box), median (s) | $(median "${make_m[@]}") ($(list "${make_m[@]}")) | | |
| making: ratio corvane (both sizes) / ImageMagick (thumbnails alone), pair by pair, median | **${make_med}x** ($(list "${make_r[@]}")) | ≤ 0.5x | $(verdict "$make_med" 0.5) |
| @2x thumbnails made; thumbnail / @2x sizes of IMG_0001, IMG_0025 | $twice_made of $count; $twice_sizes | all, twice to a pixel | $twice_ok |
| orientation 6 photos with portrait thumbnails, corvane / ImageMagick | $portrait / $im_portrait of $turned_count | all | $portrait_ok |
| second run, nothing changed: corvane /index /thumbs, median of $second_pairs (s) | $(median "${again[@]}") ($(list "${again[@]}")) | | |
| second run: today's page, corvane /index, median (s) | $(median "${today[@]}") ($(list "${today[@]}")) | | |
| second run: ratio, pair by pair, median | **${again_med}x** ($(list "${again_r[@]}")) | ≤ 1.2x | $(verdict "$again_med" 1.2) |
| second run: "0 thumbnails made", no thumbnail rewritten (inode, mtime, ctime of $thumb_files files) | every run | none rewritten | $untouched |
| /index /thumbs writes the gallery page (DIV CLASS="gallery") | $is_gallery | yes | $is_gallery |
$(page_rows 1)
$(page_rows 2)
| the browser's floor: first paint of a one-line page, same way, median (s) | $(median "${floor[@]}") ($(list "${floor[@]}")) | | |
| the gallery page's text alone (pictures taken out): first paint, median (s) | $(median "${text[@]}") ($(list "${text[@]}")) | | |
| photos wholly on the first 1280x800 screen (its page area $screen) at about their made size, box 200 high | **$on_screen** | ≥ 12 | $(at_least "$on_screen" 12) |
| photos wholly on the first 1280x800 screen at about their made size, /h 120 | **$on_screen120** | ≥ 24 | $(at_least "$on_screen120" 24) |
| today's page in Chromium, once: first paint (s) | $t_paint | | |
| today's page: load event (s) | $t_load | | |
| today's page: peak browser memory (GiB) | $(gib "$t_peak") | | |
| today's page: images loaded | $t_loaded/$t_images | | |
EOF
