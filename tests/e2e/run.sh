#!/usr/bin/env bash
# The end-to-end suite. "prepare" makes the fixtures and maps them as drives (Wine reads its
# drive list when its server starts, so this comes first); "run" drives the real corvane.exe and
# cleans up. Both are called by scripts/wine-run-tests.sh with WINEPREFIX set, "run" inside its
# virtual X server.
# Usage: run.sh prepare|run BUILD_DIR
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
: "${WINEPREFIX:?run through scripts/wine-run-tests.sh}"
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
launcher=$scripts/wine-test.sh
node_modules=$(dirname "$scripts")/build/node
e2e=$build/e2e
fix=$e2e/fixtures
shots=$e2e/screenshots

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

image() {  # image FILE COLOUR [WIDTH HEIGHT]: a picture (48 x 32) in the format the name asks for
  local file=$1 colour=$2 w=${3:-48} h=${4:-32}
  case "${file,,}" in
    *.gif) ppmmake "$colour" "$w" "$h" | ppmquant 16 2>/dev/null | ppmtogif 2>/dev/null > "$file" ;;
    *.jpg|*.jpeg) ppmmake "$colour" "$w" "$h" | pnmtojpeg > "$file" ;;
    *.png) ppmmake "$colour" "$w" "$h" | pnmtopng > "$file" ;;
    *) ppmmake "$colour" "$w" "$h" | ppmtobmp > "$file" 2>/dev/null ;;
  esac
}

# The folder whose page is checked in Chromium (EndToEnd.APageForTheBrowser writes it), its
# images, each of its own size, with names that need care in a URL, and the list the check
# compares the page with. The folder's own name needs the same care.
browser_dir="web #2 100%"
browser_names=$e2e/browser-images.txt
browser_images=(  # WIDTH HEIGHT COLOUR NAME
  "64 48 red photo#1.jpg"
  "30 20 green 100%.png"
  "25 35 blue a%41.gif"  # there is no aA.gif
  "48 32 orange x & y.gif"
  "80 60 purple it's.png"
  "40 44 teal café.jpg"
  "20 50 navy ω.gif"
  "33 22 maroon Ärger 2.gif"
  "120 90 skyblue big sky.png"
)

cleanup() {
  for m in "$fix/f" "$fix/r" "$fix/t/arch/cd" "$fix/sro"; do
    if mountpoint -q "$m" 2>/dev/null; then umount "$m" || true; fi
  done
  rm -f "$WINEPREFIX/dosdevices/e:" "$WINEPREFIX/dosdevices/d:" "$WINEPREFIX/dosdevices/f:" \
        "$WINEPREFIX/dosdevices/n:" "$WINEPREFIX/dosdevices/r:" "$WINEPREFIX/dosdevices/w:" \
        "$WINEPREFIX/dosdevices/l:" "$WINEPREFIX/dosdevices/unc/server/pics" \
        "$WINEPREFIX/dosdevices/unc/server/readonly"
}

if [ "$mode" = prepare ]; then
cleanup
rm -rf "$e2e"
mkdir -p "$fix/e/pics/sub" "$fix/e/pics/dir.gif" "$fix/e/pics with space" "$fix/e/gone" \
         "$fix/e/locked" "$fix/d/Pictures" "$fix/f" "$fix/r" "$shots"
long="Long$(printf 'n%.0s' $(seq 247)).gif"
for f in a.gif c.jpg d.png Photo.GIF "x & y.gif" "ω.gif" "$long" e.bmp b.jpeg .h.gif; do
  image "$fix/e/pics/$f" "rgb:$(printf '%02x' $((RANDOM % 200 + 40)))/80/c0"
done
image "$fix/e/pics/sub/s.png" red
image "$fix/e/pics with space/w.gif" green
image "$fix/e/gone/g1.gif" blue
image "$fix/e/gone/g2.gif" yellow
image "$fix/e/locked/l.gif" orange
printf 'earlier page\r\n' > "$fix/e/locked/Corvane.htm"
image "$fix/d/Pictures/p.jpg" purple
mkdir -p "$fix/e/$browser_dir"
: > "$browser_names"
for entry in "${browser_images[@]}"; do
  read -r w h colour name <<< "$entry"
  image "$fix/e/$browser_dir/$name" "$colour" "$w" "$h"
  printf '%s\t%s\t%s\n' "$name" "$w" "$h" >> "$browser_names"
done

# Two folders for the pixel boxes in the browser (EndToEnd.PixelTextStaysOneAttribute writes
# their pages): one typed 120, one with a quote from the settings.
pixel_names=$e2e/pixel-images.txt
mkdir -p "$fix/e/px 120" "$fix/e/px quote"
image "$fix/e/px 120/p.png" olive 60 40
image "$fix/e/px quote/p.png" olive 60 40
printf 'p.png\t60\t40\n' > "$pixel_names"

# F: a tiny filesystem, full but for the images and an earlier page.
if mount -t tmpfs -o size=256k tmpfs "$fix/f" 2>/dev/null; then
  for i in $(seq -w 1 30); do image "$fix/f/f$i.gif" gray; done
  printf 'earlier page\r\n' > "$fix/f/Corvane.htm"
  dd if=/dev/zero of="$fix/f/filler.bin" bs=4k 2>/dev/null || true
else
  echo "e2e: could not mount a small filesystem; the full-disk case is skipped" >&2
fi
# R: a read-only medium (even root cannot write to it).
if mount -t tmpfs -o size=256k tmpfs "$fix/r" 2>/dev/null; then
  image "$fix/r/r.gif" teal
  mount -o remount,ro "$fix/r" 2>/dev/null || umount "$fix/r"
fi

# W: a tree for the batch mode: nested folders, one without images, a hidden one, names in and
# outside the code pages, a link back to the top (a loop) and a read-only medium mounted inside.
arch=$fix/t/arch
mkdir -p "$arch/2003/e1" "$arch/2003/empty" "$arch/.hidden" "$arch/Café" "$arch/ω" "$arch/cd"
image "$arch/a.gif" navy
image "$arch/b.jpg" olive
image "$arch/2003/e1/x.png" maroon
image "$arch/2003/e1/c.gif" silver
printf 'notes\r\n' > "$arch/2003/empty/notes.txt"
image "$arch/.hidden/h.gif" white
image "$arch/Café/k.jpg" pink
image "$arch/ω/w.gif" gold
ln -sfn ../arch "$arch/loop"
# W:\many: forty folders of 2,500 long names each, for runs that are interrupted while they
# write a page (the names make every page about a megabyte).
tail=$(printf 'x%.0s' $(seq 120))
for i in $(seq -f '%03g' 0 39); do
  mkdir -p "$fix/t/many/f$i"
  (cd "$fix/t/many/f$i" && seq -f "%g$tail.gif" 0 2499 | xargs touch)
done
if mount -t tmpfs -o size=256k tmpfs "$arch/cd" 2>/dev/null; then
  image "$arch/cd/r.gif" teal
  mount -o remount,ro "$arch/cd" 2>/dev/null || umount "$arch/cd"
fi

# W:\photos for the thumbnail pages: a landscape and a portrait photo that get thumbnails, a
# picture already smaller than the box, a damaged one, and a camera's sideways photo: stored
# 600 x 400, red left and blue right, with EXIF orientation 6 (turn a quarter clockwise to view),
# so that its thumbnail stands 133 x 200, red above blue.
mkdir -p "$fix/t/photos"
image "$fix/t/photos/land.jpg" red 600 400
image "$fix/t/photos/tall.png" blue 300 600
image "$fix/t/photos/small.gif" green 48 32
printf 'not a picture at all' > "$fix/t/photos/broken.jpg"
pnmcat -lr <(ppmmake red 300 400) <(ppmmake blue 300 400) | pnmtojpeg > "$fix/t/photos/turned.jpg"
"$(dirname "$0")/../tools/exif-orientation.py" "$fix/t/photos/turned.jpg" 6
printf 'broken.jpg\t0\t0\nland.jpg\t300\t200\nsmall.gif\t48\t32\ntall.png\t100\t200\n' \
  > "$e2e/thumb-images.txt"
printf 'turned.jpg\t133\t200\n' >> "$e2e/thumb-images.txt"

# W:\gallery for the gallery page in the browser (gallery_e2e_test.cpp writes its pages,
# tests/browser/gallery_check.js checks them): thirty-two photos of 800 x 600, each its own
# colour, with names that need care in a URL or lie outside the code page (A.jpg and %41.jpg
# among them, whose addresses read the same once decoded); a picture smaller than the box, a
# damaged one and a camera's sideways photo as above, a progressive photo of 8000 x 6000 (144 MB
# of coefficients, within the decoders' budget), and a photo whose thumbnail cannot be written,
# a folder standing where it would go (a tile without a picture that the viewer still shows).
# W:\gallery-h120 holds the same files, for the page of 120-pixel boxes. The lists give each
# tile's thumbnail size ("- -": none).
gallery_photos=("it's #1 100%.jpg" "a b & c.jpg" "café au lait.jpg" "Ärger 2.jpg" "ω omega.jpg"
                "naïve #2.jpg" "100% sure.jpg" "Tom & Jerry's.jpg" "Ünïcödé.jpg" "A.jpg" "%41.jpg")
for i in $(seq -w 1 21); do gallery_photos+=("photo $i.jpg"); done
mkdir -p "$fix/t/gallery"
: > "$e2e/gallery-images.txt"
: > "$e2e/gallery-h120-images.txt"
for i in "${!gallery_photos[@]}"; do
  name=${gallery_photos[$i]}
  image "$fix/t/gallery/$name" \
    "rgb:$(printf '%02x/%02x/%02x' $((i * 53 % 200 + 40)) $((i * 97 % 200 + 40)) $((i * 31 % 200 + 40)))" 800 600
  printf '%s\t267\t200\n' "$name" >> "$e2e/gallery-images.txt"
  printf '%s\t160\t120\n' "$name" >> "$e2e/gallery-h120-images.txt"
done
# A camera's facts in one photo, for the viewer's info line (tests/browser/viewer_check.js).
"$(dirname "$0")/../tools/exif-facts.py" "$fix/t/gallery/photo 01.jpg" --taken "2008:01:22 10:11:12" \
  --make Canon --model "Canon EOS 5D" --exposure 1/250 --fnumber 28/10 --iso 200 --focal 28/1
image "$fix/t/gallery/small.gif" green 48 32
printf 'not a picture at all' > "$fix/t/gallery/broken.jpg"
cp "$fix/t/photos/turned.jpg" "$fix/t/gallery/turned.jpg"
ppmmake rgb:60/90/c0 8000 6000 | pnmtojpeg --progressive > "$fix/t/gallery/huge progressive.jpg"
image "$fix/t/gallery/unwritable.jpg" rgb:c0/90/60 800 600
# A folder where the thumbnail would go, in its subfolder (ThumbnailBucket("unwritable.jpg")).
mkdir -p "$fix/t/gallery/Corvane.thumbs/8f/unwritable.jpg.jpg"
printf 'small.gif\t48\t32\nbroken.jpg\t0\t0\nturned.jpg\t133\t200\nhuge progressive.jpg\t267\t200\n' \
  >> "$e2e/gallery-images.txt"
printf 'small.gif\t48\t32\nbroken.jpg\t0\t0\nturned.jpg\t80\t120\nhuge progressive.jpg\t160\t120\n' \
  >> "$e2e/gallery-h120-images.txt"
printf 'unwritable.jpg\t-\t-\n' | tee -a "$e2e/gallery-images.txt" >> "$e2e/gallery-h120-images.txt"
# W:\gallery-pages for a folder of more photos than a page holds: 1,001 small photos (hard links
# of one of 180 x 135, each its own picture), the last with a name that needs care in a URL, on
# three pages.
mkdir -p "$fix/t/gallery-pages"
image "$fix/t/gallery-pages/p 0000.jpg" rgb:50/90/d0 180 135
: > "$e2e/gallery-pages-images.txt"
for i in $(seq -w 0 999); do
  [ "$i" = 000 ] || ln "$fix/t/gallery-pages/p 0000.jpg" "$fix/t/gallery-pages/p 0$i.jpg"
  printf 'p 0%s.jpg\t180\t135\n' "$i" >> "$e2e/gallery-pages-images.txt"
done
image "$fix/t/gallery-pages/z #1 100%.jpg" rgb:d0/90/50 180 135
printf 'z #1 100%%.jpg\t180\t135\n' >> "$e2e/gallery-pages-images.txt"
cp -a "$fix/t/gallery" "$fix/t/gallery-h120"
# W:\album, a tree of three levels whose gallery pages link each other (album_e2e_test.cpp
# writes them, tests/browser/album_check.js browses them): photos of its own, 2003 with none but
# two folders of photos below it, one named "July #2" (care in a URL), café (outside ASCII),
# scans with only a file nothing decodes (a folder tile without a cover), an empty folder and a
# hidden one (neither gets a page or a tile). album-pages.txt lists the pages the check must
# reach: FOLDER (relative, "." for the top) TAB image tiles TAB its folder tiles in order, each
# NAME=COUNT TEXT, "|" between them.
album=$fix/t/album
mkdir -p "$album/2003/June" "$album/2003/July #2" "$album/café" "$album/scans" "$album/empty" \
         "$album/.hidden"
album_photos=("first.jpg" "second.jpg" "2003/June/june 1.jpg" "2003/June/june 2.jpg"
              "2003/July #2/fireworks #1.jpg" "2003/July #2/lake.jpg" "café/crème brûlée.jpg"
              "café/tables.jpg" ".hidden/h.jpg")
for i in "${!album_photos[@]}"; do
  image "$album/${album_photos[$i]}" \
    "rgb:$(printf '%02x/%02x/%02x' $((i * 71 % 200 + 40)) $((i * 37 % 200 + 40)) $((i * 113 % 200 + 40)))" 800 600
done
printf 'not a picture at all' > "$album/scans/scan.jpg"
printf '%s\t%s\t%s\n' \
  . 2 "2003=4 images in 2 folders|café=2 images|scans=1 image" \
  2003 0 "July #2=2 images|June=2 images" \
  "2003/July #2" 2 "" \
  2003/June 2 "" \
  café 2 "" \
  scans 1 "" > "$e2e/album-pages.txt"
# W:\album-crafted, a page above subfolders whose Corvane.htm someone else made (a shared folder,
# an unpacked zip): each crafted head claims a gallery page whose cover is markup, a way out of
# the tree or an address elsewhere; mid is Corvane's own page above one more such subfolder
# (album_e2e_test.cpp writes mid's page and the top's without /s, so the crafted ones stay;
# tests/browser/album_check.js then checks that no page runs their script or loads their
# covers). Every payload sets window.corvanePwned and calls alert.
crafted=$fix/t/album-crafted
crafted_page() {  # crafted_page FOLDER CONTENT: a head as a gallery page's, with that marker
  mkdir -p "$crafted/$1"
  printf '<!DOCTYPE html>\r\n<HTML><HEAD><META CHARSET="utf-8"><META NAME="Corvane-Gallery" CONTENT="%s">\r\n<TITLE>crafted</TITLE></HEAD><BODY>crafted</BODY></HTML>\r\n' \
    "$2" > "$crafted/$1/Corvane.htm"
}
mkdir -p "$crafted/mid"
image "$crafted/own.jpg" rgb:80/40/c0 800 600
crafted_page "a quote" "images=3; folders=1; cover=x.jpg\" onerror=\"window.corvanePwned='a quote';alert(1)\" data-x=\""
crafted_page "b script" "images=1; folders=1; cover=x\" ><script>window.corvanePwned='b script';alert(2)</script><b x=\""
crafted_page "c http" "images=1; folders=1; cover=http://pwned.example/t.png"
crafted_page "d file" "images=1; folders=1; cover=file:///etc/passwd"
crafted_page "e up" "images=1; folders=1; cover=../../pwned.jpg"
crafted_page "f dots" "images=1; folders=1; cover=%2e%2e/%2e%2e/pwned.jpg"
crafted_page "g host" "images=1; folders=1; cover=//pwned.example/x.jpg"
crafted_page "h iframe" "images=1; folders=1; cover=x\" ><iframe src=\"https://pwned.example/\"></iframe><b x=\""
crafted_page "i nul" "images=1; folders=1; cover=x%00.jpg"
crafted_page "mid/inner" "images=2; folders=1; cover=x\" ><script>window.corvanePwned='inner';alert(3)</script><b x=\""
crafted_names=("a quote" "b script" "c http" "d file" "e up" "f dots" "g host" "h iframe" "i nul")
printf '%s\t%s\t%s\n' \
  . 1 "a quote=3 images|$(printf '%s=1 image|' "${crafted_names[@]:1}")mid=2 images" \
  mid 0 "inner=2 images" > "$e2e/album-crafted-pages.txt"
printf '%s\n' "${crafted_names[@]}" inner > "$e2e/album-crafted-names.txt"
# W:\album-window, for the window's Display in a tree (album_e2e_test.cpp): no photo of its own,
# a\a.jpg and a\b\b.jpg below it; the test adds a subfolder of its own later.
mkdir -p "$fix/t/album-window/a/b"
image "$fix/t/album-window/a/a.jpg" rgb:c0/60/40 800 600
image "$fix/t/album-window/a/b/b.jpg" rgb:40/a0/60 600 800
# The browser check drives Chromium with puppeteer-core, installed once under build/.
"$scripts/install-puppeteer.sh" "$node_modules"

# E:\thumbs for the window's thumbnail page: two photos that get thumbnails and a small picture.
mkdir -p "$fix/e/thumbs"
image "$fix/e/thumbs/land.jpg" red 600 400
image "$fix/e/thumbs/tall.png" blue 300 600
image "$fix/e/thumbs/small.gif" green 48 32
# E:\linked, whose Corvane.thumbs is a link to another's folder, E:\theirs (a synced one, say):
# photos there whose names a sweep of orphans would take for thumbnails, a notes file and a
# file named as linked's thumbnail would be, none of which a run may touch
# (gallery_e2e_test.cpp); and beside the photo two temporary pages that runs killed while
# writing left, one three days old, one of a minute ago.
mkdir -p "$fix/e/linked" "$fix/e/theirs"
image "$fix/e/linked/land.jpg" red 600 400
image "$fix/e/theirs/holiday.jpg" rgb:20/60/a0 640 480
image "$fix/e/theirs/family.jpg" rgb:a0/60/20 480 640
printf 'their own notes\r\n' > "$fix/e/theirs/records.txt"
printf 'their own file' > "$fix/e/theirs/land.jpg.jpg"
ln -sfn ../theirs "$fix/e/linked/Corvane.thumbs"
printf 'cut short' > "$fix/e/linked/~Corvane.htm.4242-0.tmp"
touch -d '3 days ago' "$fix/e/linked/~Corvane.htm.4242-0.tmp"
printf 'being written' > "$fix/e/linked/~Corvane.htm.4243-0.tmp"
touch -d '1 minute ago' "$fix/e/linked/~Corvane.htm.4243-0.tmp"
# E:\slow for stopping a thumbnail run: 120 links to one noisy 4000 x 3000 photo (several
# seconds of decoding under wine64), and an earlier page that must stay.
mkdir -p "$fix/e/slow"
pgmnoise 4000 3000 | pgmtoppm red 2>/dev/null | pnmtojpeg --quality=90 > "$fix/e/slow/s000.jpg"
for i in $(seq -w 1 119); do ln -f "$fix/e/slow/s000.jpg" "$fix/e/slow/s$i.jpg"; done
printf 'earlier page\r\n' > "$fix/e/slow/Corvane.htm"
# E:\stall for a stop while one photo is slow to decode: first in the list a progressive grey
# JPEG of noise, as slow as the decoder lets any photo be (100 MP, 100 scans: every coefficient
# of every block in a scan of its own, most twice; some 3 s of decoding), then ten small photos
# that the other workers make in a fraction of a second. The Esc that follows them thus always
# finds it decoding.
mkdir -p "$fix/e/stall"
{
  echo "0: 0 0 0 1;"
  for k in $(seq 1 63); do echo "0: $k $k 0 1;"; done
  echo "0: 0 0 1 0;"
  for k in $(seq 1 35); do echo "0: $k $k 1 0;"; done
} > "$e2e/stall-scans.txt"
pgmnoise -randomseed=5 10000 10000 |
  pnmtojpeg --quality=50 --scans="$e2e/stall-scans.txt" > "$fix/e/stall/a-slow.jpg"
for i in $(seq -w 1 10); do image "$fix/e/stall/b$i.jpg" olive 640 480; done

# H: holds the hostile photo set (tests/tools/make-hostile.sh --small), each file alone in a
# folder named after it (dots as dashes), so that each run's peak memory is its own.
"$(dirname "$0")/../tools/make-hostile.sh" --small "$e2e/hostile" >/dev/null
rm -rf "$fix/h"
while IFS=$'\t' read -r name _; do
  mkdir -p "$fix/h/${name//./-}"
  cp "$e2e/hostile/$name" "$fix/h/${name//./-}/$name"
done < "$e2e/hostile/MANIFEST.txt"

# \\server\pics and \\server\readonly, shares as Wine reaches them: links under
# dosdevices/unc/SERVER/SHARE (share_e2e_test.cpp). photos: images whose names need care in a
# URL, and a subfolder, for the batch mode with /s and the default page in Chromium; gallery:
# photos for the gallery page; window: for the window; long: filled by the test with a folder
# past the old path limit. readonly: a read-only medium, when one can be mounted.
share=$fix/s
mkdir -p "$share/photos/day" "$share/gallery" "$share/window" "$share/long" "$fix/sro"
: > "$e2e/share-images.txt"
for entry in "40 30 red a #1.gif" "30 20 green 100% b.png" "50 40 blue c d.jpg"; do
  read -r w h colour name <<< "$entry"
  image "$share/photos/$name" "$colour" "$w" "$h"
  printf '%s\t%s\t%s\n' "$name" "$w" "$h" >> "$e2e/share-images.txt"
done
image "$share/photos/day/e.gif" yellow
for name in "it's #1.jpg" "x 100%.jpg" "plain.jpg"; do
  image "$share/gallery/$name" "rgb:$(printf '%02x' $((RANDOM % 200 + 40)))/60/a0" 800 600
done
image "$share/window/w1.gif" purple
image "$share/window/w2.jpg" olive
if mount -t tmpfs -o size=256k tmpfs "$fix/sro" 2>/dev/null; then
  image "$fix/sro/r.gif" teal
  mount -o remount,ro "$fix/sro" 2>/dev/null || umount "$fix/sro"
fi

dos=$WINEPREFIX/dosdevices
mkdir -p "$dos/unc/server"
ln -sfn "$share" "$dos/unc/server/pics"
ln -sfn "$fix/sro" "$dos/unc/server/readonly"
ln -sfn "$fix/e" "$dos/e:"
ln -sfn "$fix/h" "$dos/h:"
ln -sfn "$fix/d" "$dos/d:"
ln -sfn "$fix/f" "$dos/f:"
ln -sfn "$fix/no-medium" "$dos/n:"
ln -sfn "$fix/r" "$dos/r:"
ln -sfn "$fix/t" "$dos/w:"
# L: starts empty; the long-path tests nest their folders there.
mkdir -p "$fix/l"
ln -sfn "$fix/l" "$dos/l:"
exit 0
fi

trap cleanup EXIT

export CORVANE_EXE; CORVANE_EXE=$(winpath "$build/corvane.exe")
export CORVANE_E2E_SHOTS; CORVANE_E2E_SHOTS=$(winpath "$shots")
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
rc=0
# CORVANE_E2E_FILTER (a GoogleTest filter) runs only those tests while iterating, and then only
# the browser checks of the shares' pages and of the gallery pages those tests wrote.
filter=${CORVANE_E2E_FILTER:-}
"$launcher" "$build/tests/e2e/corvane_e2e.exe" --gtest_color=no ${filter:+--gtest_filter="$filter"} \
  2>&1 | tr -d '\r' || rc=$?

# The pages written into share folders (share_e2e_test.cpp), in Chromium: every image address
# read on the share names the server and the folder; with only the host turned to the Linux
# folder, every image loads (tests/browser/share_check.js).
share_check() {
  NODE_PATH=$node_modules/node_modules timeout 300 \
    node "$(dirname "$0")/../browser/share_check.js" "$@"
}
for page in "$fix/s/photos/Corvane.htm" "$fix/s/gallery/Corvane.htm"; do
  [ -f "$page" ] || continue
  folder=$(basename "$(dirname "$page")")
  echo "e2e: the page of \\\\server\\pics\\$folder in Chromium"
  names=()
  [ "$folder" = photos ] && names=(--names "$e2e/share-images.txt")
  share_check "$page" --share-url "file://server/pics/$folder/" --share-dir "$fix/s" \
    "${names[@]}" || rc=1
done
if [ -z "$filter" ] || [[ "$filter" == *Share* ]]; then
  for page in "$fix/s/photos/Corvane.htm" "$fix/s/gallery/Corvane.htm"; do
    [ -f "$page" ] || { echo "e2e: FAIL: no page $page"; rc=1; }
  done
fi
# The gallery pages in Chromium, driven as a user would, opened from their folder, from a copy
# elsewhere and over HTTP: every thumbnail at its WIDTH x HEIGHT and every photo loads, the
# captions read as the names, the first screen holds at least so many thumbnails, and the viewer
# works (tests/browser/gallery_check.js). W:\photos: Batch.ThumbnailPagesWithTheRealDecoder
# wrote it; W:\gallery and W:\gallery-h120: Gallery.WritesThePagesForTheBrowser. With a filter,
# only the pages its tests wrote.
gallery_check() {  # gallery_check TEXT PAGE ARGS...
  [ -z "$filter" ] || [ -f "$2" ] || return 0
  echo "e2e: the gallery page of $1 in Chromium"
  NODE_PATH=$node_modules/node_modules timeout 900 \
    node "$(dirname "$0")/../browser/gallery_check.js" "${@:2}"
}
gallery_check 'W:\photos' "$fix/t/photos/Corvane.htm" --names "$e2e/thumb-images.txt" \
  --first-screen 4 --turned turned.jpg --shots "$shots" --label photos || rc=1
gallery_check 'W:\gallery' "$fix/t/gallery/Corvane.htm" --names "$e2e/gallery-images.txt" \
  --first-screen 11 --phone-screen 9 --turned turned.jpg --shots "$shots" --label gallery || rc=1
# The viewer's tools on the same page (tests/browser/viewer_check.js): zoom, full screen, the
# slideshow, the Original link, the info line of the photo with EXIF and of one without, the dark
# scheme.
if [ -z "$filter" ] || [ -f "$fix/t/gallery/Corvane.htm" ]; then
  echo "e2e: the gallery viewer's tools of W:\gallery in Chromium"
  NODE_PATH=$node_modules/node_modules timeout 600 \
    node "$(dirname "$0")/../browser/viewer_check.js" "$fix/t/gallery/Corvane.htm" \
    --info 'photo 01.jpg=Taken 01/22/2008 10:11:12|800 x 600|Canon EOS 5D|1/250 s, f/2.8, ISO 200, 28 mm' \
    --info 'photo 02.jpg=800 x 600' --shots "$shots" --label gallery || rc=1
fi
gallery_check 'W:\gallery-h120 (/h 120)' "$fix/t/gallery-h120/Corvane.htm" \
  --names "$e2e/gallery-h120-images.txt" --first-screen 24 --phone-screen 9 --turned turned.jpg --shots "$shots" \
  --label gallery-h120 || rc=1
gallery_check 'W:\gallery-pages (three pages)' "$fix/t/gallery-pages/Corvane.htm" \
  --names "$e2e/gallery-pages-images.txt" --pages 3 --phone-screen 9 || rc=1

if [ -n "$filter" ]; then exit $rc; fi

# The page the suite wrote, in a real browser. The driver typed these pixels.
echo "e2e: the page of E:\\$browser_dir in Chromium"
"$(dirname "$launcher")/render-page.sh" --check "$browser_names" --height 40 --width 50 \
  "$fix/e/$browser_dir/Corvane.htm" "$fix/e" "$shots/page.png" || rc=1

# The pixel boxes' text in the browser: digits size the image; a quote stays inside the one
# height attribute, which the browser reads back as typed, and the image still loads.
echo "e2e: the pages of E:\\px 120 and E:\\px quote in Chromium"
"$(dirname "$launcher")/render-page.sh" --check "$e2e/pixel-images.txt" --height 120 \
  --attributes src,height "$fix/e/px 120/Corvane.htm" "$fix/e" "$shots/page-px120.png" || rc=1
"$(dirname "$launcher")/render-page.sh" --check "$e2e/pixel-images.txt" --attributes src,height \
  --height-text 'abc"def' "$fix/e/px quote/Corvane.htm" "$fix/e" "$shots/page-pxquote.png" || rc=1

# The tree of gallery pages in Chromium (Album.WritesTheTreesPagesForTheBrowser wrote it): from
# the top page, real clicks on the folder tiles and on the links of each page's heading reach
# every page and lead back; every cover loads; a folder tile is no photo for the viewer. Opened
# from the folder, from a copy elsewhere and over HTTP (tests/browser/album_check.js).
echo "e2e: the gallery pages of the tree W:\\album in Chromium"
NODE_PATH=$node_modules/node_modules timeout 900 \
  node "$(dirname "$0")/../browser/album_check.js" "$fix/t/album/Corvane.htm" \
  --pages "$e2e/album-pages.txt" --no-cover scans --shots "$shots" || rc=1
# The pages above subfolders whose Corvane.htm someone else made
# (Album.APageAboveCraftedSubfoldersTakesNothingButTheirCounts wrote them): browsed the same
# way, past the crafted tiles, no page runs a payload, holds markup Corvane does not write, or
# loads anything outside the tree.
echo "e2e: the gallery pages above crafted subfolders, W:\\album-crafted, in Chromium"
NODE_PATH=$node_modules/node_modules timeout 900 \
  node "$(dirname "$0")/../browser/album_check.js" "$fix/t/album-crafted/Corvane.htm" \
  --pages "$e2e/album-crafted-pages.txt" --crafted "$e2e/album-crafted-names.txt" --no-cover mid \
  || rc=1

# The sideways photo's thumbnail stands the right way up: red above, blue below.
echo "e2e: the turned photo's thumbnail"
turned_thumb="$fix/t/photos/Corvane.thumbs/00/turned.jpg.jpg"
if [ -f "$turned_thumb" ]; then
  jpegtopnm "$turned_thumb" 2>/dev/null | "$(dirname "$0")/../tools/red-above-blue.py" 133 200 || rc=1
else
  echo "e2e: FAIL: no thumbnail $turned_thumb"; rc=1
fi

for bmp in "$shots"/*.bmp; do
  [ -f "$bmp" ] || continue
  bmptopnm "$bmp" 2>/dev/null | pnmtopng > "${bmp%.bmp}.png" 2>/dev/null && rm -f "$bmp"
done
[ -f "$shots/window.png" ] && cp "$shots/window.png" "$build/corvane-window.png"
exit $rc
