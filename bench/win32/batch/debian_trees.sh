#!/usr/bin/env bash
# Makes trees of images that Debian packages install, for the batch benchmark: each package's
# files and folders as they would lie under / (symbolic links resolved, as a copy to a Windows
# drive would have them), one tree per shape, and "debian-all" holding the five side by side.
#
#   debian-docs        ruby3.1-doc and      deep documentation, two folders of figures
#                      python3.11-doc
#   debian-stylesheet  docbook-xsl          a stylesheet distribution with its images
#   debian-sprites     pingus-data          game sprites
#   debian-icons       oxygen-icon-theme    an icon theme: many small PNGs
#   debian-help        gimp-help-en         help pages with screenshots
#
# The packages are fetched with apt-get download (about 110 MB, kept in DATA/debs) and unpacked
# with dpkg-deb; nothing is installed. Each tree is made once (a ".complete" mark). Prints each
# tree's folders, folders with images and images.
# Usage: debian_trees.sh DATA
set -euo pipefail
data=${1:?usage: debian_trees.sh DATA}
mkdir -p "$data/debs"
data=$(cd "$data" && pwd)

shapes=(docs:ruby3.1-doc,python3.11-doc stylesheet:docbook-xsl sprites:pingus-data
        icons:oxygen-icon-theme help:gimp-help-en)

count() {
  local folders where with images
  folders=$(find "$1" -type d | wc -l)
  # Each image's folder, one line an image.
  where=$(find "$1" -type f \( -iname '*.gif' -o -iname '*.jpg' -o -iname '*.jpeg' \
            -o -iname '*.png' \) -printf '%h\n')
  with=$(printf '%s' "$where" | sort -u | grep -c . || true)
  images=$(printf '%s' "$where" | grep -c . || true)
  printf '%-18s %6d folders %5d with images %6d images\n' "$(basename "$1")" "$folders" \
    "$with" "$images"
}

for shape in "${shapes[@]}"; do
  name=${shape%%:*} packages=${shape#*:}
  top=$data/debian-$name
  if [ ! -e "$top/.complete" ]; then
    rm -rf "$top" "$top.unpacked"
    # Several packages of a shape unpack into one tree, as they would install.
    for package in ${packages//,/ }; do
      deb=$(ls "$data/debs/${package}_"*.deb 2>/dev/null | head -n 1 || true)
      if [ -z "$deb" ]; then
        (cd "$data/debs" && apt-get download "$package" >/dev/null)
        deb=$(ls "$data/debs/${package}_"*.deb | head -n 1)
      fi
      dpkg-deb -x "$deb" "$top.unpacked"
    done
    # Links to files resolved, as a copy to a Windows drive has them; links to folders (copies
    # of other folders) and dangling ones left out.
    find "$top.unpacked" -type l -xtype d -delete
    cp -rL "$top.unpacked" "$top" 2>/dev/null || true
    find "$top" -type l -delete
    rm -rf "$top.unpacked"
    touch "$top/.complete"
  fi
done

all=$data/debian-all
if [ ! -e "$all/.complete" ]; then
  rm -rf "$all"
  mkdir -p "$all"
  # Hard links: the same files a second time without the disk.
  for shape in "${shapes[@]}"; do cp -al "$data/debian-${shape%%:*}" "$all/${shape%%:*}"; done
  find "$all" -name .complete -delete
  touch "$all/.complete"
fi

for shape in "${shapes[@]}"; do count "$data/debian-${shape%%:*}"; done
count "$all"
