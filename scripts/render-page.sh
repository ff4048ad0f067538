#!/usr/bin/env bash
# Shows an index page in headless Chromium: saves a picture of it, and with --check checks it
# there. The page's image links are Windows file URLs (file:///E|\pics\a.gif). The copy that
# Chromium opens has, in each image URL, only the drive prefix replaced by the Linux folder
# mapped to that drive and the backslashes turned into slashes; every other byte of each URL
# stays as written, so a link that breaks on Windows breaks here too. The page is written in
# the system's ANSI code page and does not say so: the copy starts with a meta charset naming
# it (windows-1252 unless --charset says otherwise), followed by the page's own bytes.
#
# Usage: render-page.sh [--check NAMES] [--height PX] [--width PX] [--charset CHARSET]
#                       [--attributes LIST] [--height-text TEXT]
#                       PAGE.htm DRIVE_FOLDER OUT.png
#   DRIVE_FOLDER  the Linux folder mapped to the page's drive (E: for file:///E|\...)
#   --check NAMES a UTF-8 file of lines NAME<TAB>WIDTH<TAB>HEIGHT, one for each image the page
#                 must show: the page then has exactly one entry per line, the entry's caption
#                 reads as NAME, its image loaded (naturalWidth > 0) at the file's own WIDTH x
#                 HEIGHT, and it is shown --height PX high and --width PX wide where given.
#   --attributes LIST  with --check: every image has exactly these attributes (lower case,
#                 separated by commas, in any order), e.g. "src,height"
#   --height-text TEXT with --check: every image's height attribute reads exactly TEXT
#                 Every fault is named on stderr and the exit status is 1.
set -euo pipefail

names="" height="" width="" charset=windows-1252 attributes="" height_text="" has_height_text=""
while [ $# -gt 3 ]; do
  case $1 in
    --check) names=$2; shift 2 ;;
    --height) height=$2; shift 2 ;;
    --width) width=$2; shift 2 ;;
    --charset) charset=$2; shift 2 ;;
    --attributes) attributes=$2; shift 2 ;;
    --height-text) height_text=$2; has_height_text=1; shift 2 ;;
    *) echo "render-page: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 3 ] || { sed -n '10,26s/^# \{0,1\}//p' "$0" >&2; exit 2; }
page=$1 out=$3
[ -f "$page" ] || { echo "render-page: FAIL: no page $page" >&2; exit 1; }
drive=$(cd "$2" && pwd)
if ! command -v chromium >/dev/null; then
  echo "render-page: FAIL: chromium is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$(dirname "$out")"

# The drive folder as the path of a file URL.
. "$(dirname "$0")/url-path.sh"
drive_url="file://$(url_path "$drive")"

# After the page has loaded (every image loaded or failed), the probe writes one line per image
# into a hidden element: the SRC as written and as resolved, its natural and shown size, its
# attribute names (sorted) and height attribute as the browser parsed them, and the text of its entry (from the rule before it up to the image). Fields are percent-encoded, so
# the dumped DOM carries them unescaped.
probe='<script>
addEventListener("load", function () {
  var e = encodeURIComponent, lines = [], images = document.images;
  for (var i = 0; i < images.length; i++) {
    var img = images[i], text = "";
    var link = img.parentNode && img.parentNode.nodeName == "A" ? img.parentNode : null;
    var n = (link || img).previousSibling;
    for (; n && n.nodeName != "HR"; n = n.previousSibling)
      if (n.nodeType == 3) text = n.data + text;
    text = text.replace(/^[\r\n]+|[\r\n]+$/g, "");
    var names = [];
    for (var a = 0; a < img.attributes.length; a++) names.push(img.attributes[a].name);
    names.sort();
    lines.push(["@@img", e(img.getAttribute("src")), e(img.src), img.naturalWidth,
                img.naturalHeight, img.clientWidth, img.clientHeight, e(names.join(",")),
                e(img.hasAttribute("height") ? "=" + img.getAttribute("height") : "-"),
                e(img.hasAttribute("width") ? "=" + img.getAttribute("width") : "-"),
                e(link ? "=" + link.getAttribute("href") : "-"),
                e(text)].join(" "));
  }
  lines.push("@@done " + images.length);
  var pre = document.createElement("pre");
  pre.hidden = true;
  pre.textContent = "\n" + lines.join("\n") + "\n";
  document.body.appendChild(pre);
});
</script>'

copy=$tmp/page.htm
{
  printf '<meta charset="%s">' "$charset"
  [ -n "$names" ] && printf '%s' "$probe"
  # The URL path can hold no "#", "&" or "\" (percent-encoded above): safe in a sed replacement.
  LC_ALL=C sed -E \
    -e 's# LOADING="lazy"##g' \
    -e "s#SRC= \"file:///[A-Za-z]\\|\\\\#SRC= \"${drive_url}/#g" \
    -e ':slash' -e "s#(SRC= \"file://[^\"\\\\]*)\\\\#\\1/#" -e 't slash' "$page"
} > "$copy"

# One run takes the picture and dumps the DOM with the probe's lines.
rc=0
timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$tmp/profile" --allow-file-access-from-files --virtual-time-budget=5000 \
  --hide-scrollbars --window-size=800,1000 --screenshot="$out" --dump-dom \
  "file://$copy" > "$tmp/dom.htm" 2> "$tmp/chromium.log" || rc=$?
if [ ! -s "$out" ]; then
  echo "render-page: FAIL: chromium saved no picture (exit $rc); its log:" >&2
  tail -20 "$tmp/chromium.log" >&2
  exit 1
fi
echo "$out"
[ -n "$names" ] || exit 0
if ! grep -q '^@@done ' "$tmp/dom.htm"; then
  echo "render-page: FAIL: the page did not finish loading in Chromium (exit $rc); its log:" >&2
  tail -20 "$tmp/chromium.log" >&2
  exit 1
fi

decode() { printf '%b' "${1//%/\\x}"; }
nbsp3=$'\xc2\xa0\xc2\xa0\xc2\xa0'
faults=0
fault() { echo "render-page: FAIL: $*" >&2; faults=$((faults + 1)); }

declare -A seen=() natural=() shown=() written=() attrs=() heights=()
entries=0
while read -r tag src resolved nw nh cw ch names_seen height_seen width_seen href_seen text; do
  [ "$tag" = "@@img" ] || continue
  entries=$((entries + 1))
  text=$(decode "$text")
  name=${text%%"$nbsp3"*}
  if [ "$name" = "$text" ]; then
    fault "entry $entries reads \"$text\": no name followed by the three spaces"
    continue
  fi
  seen[$name]=$(( ${seen[$name]:-0} + 1 ))
  natural[$name]="$nw x $nh"
  shown[$name]="$cw x $ch"
  written[$name]="$(decode "$src") (resolved to $(decode "$resolved"))"
  attrs[$name]=$(decode "$names_seen")
  heights[$name]=$(decode "$height_seen")
done < "$tmp/dom.htm"

expected=0
declare -A listed=()
while IFS=$'\t' read -r name w h; do
  [ -n "$name" ] || continue
  expected=$((expected + 1))
  listed[$name]=1
  count=${seen[$name]:-0}
  if [ "$count" -ne 1 ]; then
    fault "$count entries read as \"$name\""
    continue
  fi
  nw=${natural[$name]% x *} nh=${natural[$name]#* x }
  cw=${shown[$name]% x *} ch=${shown[$name]#* x }
  if [ "$nw" -eq 0 ]; then
    fault "\"$name\": the image did not load: ${written[$name]}"
    continue
  fi
  [ "$nw" -eq "$w" ] && [ "$nh" -eq "$h" ] ||
    fault "\"$name\": loaded a $nw x $nh image, the file is $w x $h: ${written[$name]}"
  [ -z "$height" ] || [ "$ch" -eq "$height" ] ||
    fault "\"$name\": shown $ch pixels high, typed $height"
  [ -z "$width" ] || [ "$cw" -eq "$width" ] ||
    fault "\"$name\": shown $cw pixels wide, typed $width"
  if [ -n "$attributes" ]; then
    want=$(tr ',' '\n' <<< "$attributes" | LC_ALL=C sort | paste -sd, -)
    got=$(tr ',' '\n' <<< "${attrs[$name]}" | LC_ALL=C sort | paste -sd, -)
    [ "$got" = "$want" ] || fault "\"$name\": the image has the attributes $got, expected $want"
  fi
  if [ -n "$has_height_text" ] && [ "${heights[$name]}" != "=$height_text" ]; then
    fault "\"$name\": its height attribute reads ${heights[$name]#=}, expected $height_text"
  fi
done < "$names"
for name in "${!seen[@]}"; do
  [ -n "${listed[$name]:-}" ] || fault "an entry reads as \"$name\", which is not one of the images"
done
[ "$entries" -eq "$expected" ] || fault "the page has $entries images, expected $expected"

if [ "$faults" -gt 0 ]; then
  echo "render-page: FAIL: $faults fault(s) in $page (picture: $out)" >&2
  exit 1
fi
echo "render-page: all $entries images loaded${height:+, $height pixels high}${width:+, $width pixels wide}," \
     "each caption reads as its name${attributes:+, attributes $attributes}${has_height_text:+, height reads $height_text}"
