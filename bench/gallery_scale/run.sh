#!/usr/bin/env bash
# The gallery page at any size of folder: folders of 300, 3,000, 10,000, 30,000 and 100,000
# photos (hard links of 300 small JPEGs, each its own picture, so no thumbnail need be made),
# given their page by this build's corvane.exe (and by --base EXE's, for a before and after)
# under wine64, then measured in headless Chromium at 1280x800 by scale_bench.js: load, longest
# task (Chromium reports tasks of 50 ms and more), memory added, the viewer opened by a click,
# closed by Esc, ArrowRight. With --shots, the
# grid of real photographs (gallery-shots.sh's page) at 390, 1280 and 2560 px goes to
# BUILD_DIR/gallery-scale/shots. Ends with a table.
# Usage: bench/gallery_scale/run.sh [BUILD_DIR] [--base EXE] [--sizes "300 3000 ..."] [--shots]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/win64 base='' sizes='300 3000 10000 30000 100000' shots=0
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$(realpath "$2"); shift ;;
    --sizes) sizes=$2; shift ;;
    --shots) shots=1 ;;
    *) build=$(cd "$1" && pwd) ;;
  esac
  shift
done
work=$build/gallery-scale
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
"$root/scripts/install-puppeteer.sh" "$root/build/node" >/dev/null

# 300 small photos of 180 x 135, each its own colour.
src=$work/source
if [ ! -f "$src/.complete" ]; then
  rm -rf "$src" && mkdir -p "$src"
  for i in $(seq -w 1 300); do
    ppmmake "rgb:$(printf '%02x/%02x/%02x' $((10#$i * 53 % 200 + 40)) $((10#$i * 97 % 200 + 40)) $((10#$i * 31 % 200 + 40)))" 180 135 |
      pnmtojpeg > "$src/p$i.jpg"
  done
  touch "$src/.complete"
fi

run_page() {  # run_page EXE FOLDER
  ln -sfn "$2" "$WINEPREFIX/dosdevices/q:"
  /usr/lib/wine/wine64 "$1" /index /thumbs 'Q:\' </dev/null >/dev/null
}
results=$work/results.txt
: > "$results"
for n in $sizes; do
  folder=$work/photos-$n
  if [ ! -f "$folder/.complete" ]; then
    rm -rf "$folder" && mkdir -p "$folder"
    for ((i = 0; i < n; i++)); do ln "$src/p$(printf '%03d' $((i % 300 + 1))).jpg" "$folder/$(printf 'img%06d.jpg' "$i")"; done
    touch "$folder/.complete"
  fi
  for which in after ${base:+before}; do
    exe=$build/corvane.exe
    [ "$which" = before ] && exe=$base
    run_page "$exe" "$folder"
    line=$(NODE_PATH=$root/build/node/node_modules node "$root/bench/gallery_scale/scale_bench.js" "$folder/Corvane.htm")
    echo "$n $which $line" | tee -a "$results"
  done
done
wineserver -w || true

if [ "$shots" = 1 ]; then
  page=$build/gallery-shots/drive/Backgrounds/Corvane.htm
  [ -f "$page" ] || "$root/scripts/gallery-shots.sh" "$build" "$work/docs" >/dev/null
  NODE_PATH=$root/build/node/node_modules node "$root/bench/gallery_scale/scale_bench.js" "$page" \
    --shots "$work/shots" --label backgrounds >/dev/null
  echo "gallery-scale: screenshots in $work/shots"
fi

echo
echo "| photos | page | load | longest task | memory added | viewer opens | Esc closes | ArrowRight |"
echo "|---|---|---|---|---|---|---|---|"
while read -r n which json; do
  node -e '
    const r = JSON.parse(process.argv[3]), s = (x) => x == null ? "-" : `${x.toFixed(3)} s`;
    console.log(`| ${Number(process.argv[1]).toLocaleString("en")} | ${process.argv[2]} | ${s(r.load)} | ${r.longest ? s(r.longest) : "< 0.05 s"} | ${r.addedMiB.toFixed(0)} MiB | ${s(r.open)} | ${s(r.esc)} | ${s(r.right)} |`);
  ' "$n" "$which" "$json"
done < "$results"
