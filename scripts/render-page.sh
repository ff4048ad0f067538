#!/usr/bin/env bash
# Renders an index page in headless Chromium, for people to look at. The page's image links
# are Windows file URLs (file:///E|\pics\a.gif); the copy that is rendered points them at the
# Linux folder that holds the images instead.
# Usage: render-page.sh PAGE.htm IMAGE_FOLDER OUT.png
set -euo pipefail
page=$1 images=$(cd "$2" && pwd) out=$3
command -v chromium >/dev/null || apt-get install -y -qq --no-install-recommends chromium >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Every IMG SRC holds the prefix file:///X|\...\ followed by the name.
sed -E "s#SRC= \"file:///[A-Za-z]\\|[^\"]*\\\\([^\\\\\"]*)\"#SRC= \"file://$images/\\1\"#" "$page" > "$tmp/page.htm"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$tmp/profile" --window-size=800,900 --screenshot="$out" \
  "file://$tmp/page.htm" >/dev/null 2>&1
echo "$out"
