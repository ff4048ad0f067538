#!/usr/bin/env bash
# The README's pictures of the gallery page: real photographs (the JPEGs of Debian's
# mate-backgrounds package, unpacked under the build folder, never installed), given their
# gallery page by the Windows build under wine64 (`/index /thumbs`), then shown in headless
# Chromium at 1280x800: the grid as it opens, the viewer after a click on the second thumbnail,
# and an album's page (P:\Album\Nature) with its folder tile and the way up in its heading.
# Usage: gallery-shots.sh [BUILD_DIR] [OUT_DIR]   (defaults: build/win64, docs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
out=${2:-$root/docs}
[ -f "$build/corvane.exe" ] || { echo "gallery-shots: no $build/corvane.exe" >&2; exit 1; }

work=$build/gallery-shots
debs=$work/debs
if [ ! -d "$debs/root/usr/share/backgrounds" ]; then
  mkdir -p "$debs"
  (cd "$debs" && apt-get download mate-backgrounds >/dev/null && dpkg-deb -x mate-backgrounds_*.deb root)
fi
# The photos on a drive of their own, P:, so that the page's heading reads as a user's would.
drive=$work/drive
photos=$drive/Backgrounds
rm -rf "$drive"
mkdir -p "$photos"
# One of each picture (the abstract one comes in three sizes), with the package's dates.
find "$debs/root/usr/share/backgrounds" -name '*.jpg' ! -name 'Elephants_*' -exec cp -p {} "$photos/" \;

export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
ln -sfn "$drive" "$WINEPREFIX/dosdevices/p:"
/usr/lib/wine/wine64 "$build/corvane.exe" /index /thumbs 'P:\Backgrounds' </dev/null | tr -d '\r'
# The same photographs as a small album of three levels.
album=$drive/Album
mkdir -p "$album/Nature/Flowers" "$album/Abstract"
put() { local to=$1; shift; for n in "$@"; do cp -p "$photos/$n.jpg" "$to/"; done; }
put "$album" Dune Aqua
put "$album/Nature" Garden GreenMeadow RainDrops Storm TwoWings Wood Blinds
put "$album/Nature/Flowers" FreshFlower LadyBird YellowFlower
put "$album/Abstract" Elephants GreenTraditional
/usr/lib/wine/wine64 "$build/corvane.exe" /index /s /thumbs 'P:\Album' </dev/null | tr -d '\r'
wineserver -w || true

"$root/scripts/install-puppeteer.sh" "$root/build/node"
NODE_PATH=$root/build/node/node_modules node "$root/scripts/gallery-shots.js" "$photos/Corvane.htm" "$out" \
  "$album/Nature/Corvane.htm"
