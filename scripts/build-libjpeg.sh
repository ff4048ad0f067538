#!/usr/bin/env bash
# Builds libjpeg-turbo's static library for mingw x86_64 and i686, with its SIMD code (nasm),
# from Debian's source package. The source comes through a private deb-src list that mirrors
# the system's own Debian entry (same archive, same suite, component main): the system's
# sources and package lists stay untouched. Each architecture is installed under
# BUILD_ROOT/libjpeg-turbo-<version>/<arch>/ (include/, lib/libjpeg.a). Done once: when both
# are there, this is a no-op.
# Usage: build-libjpeg.sh BUILD_ROOT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_ROOT" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
arches=(x86_64 i686)

built() {
  local dir
  for dir in "$out"/libjpeg-turbo-*/; do
    [ -d "$dir" ] || continue
    local all=1 arch
    for arch in "${arches[@]}"; do [ -f "$dir$arch/.complete" ] || all=""; done
    [ -n "$all" ] && return 0
  done
  return 1
}

built && exit 0
# Two configures at once (the x86_64 and the i686 build) fetch and build it once.
exec 9> "$out/.libjpeg-turbo.lock"
flock 9
built && exit 0

for tool in nasm dpkg-source cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build-libjpeg.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# The deb-src entry: the archive and first suite of the system's Debian entry.
sources=/etc/apt/sources.list.d/debian.sources
uri="" suite="" keyring=""
if [ -f "$sources" ]; then
  read -r uri suite keyring < <(awk '
    /^[ \t]*$/ { if (uri != "") exit; next }
    /^URIs:/ { uri = $2 } /^Suites:/ { suite = $2 } /^Signed-By:/ { key = $2 }
    END { print uri, suite, key }' "$sources")
fi
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  read -r uri suite < <(awk '$1 == "deb" && $2 !~ /^\[/ { print $2, $3; exit }' /etc/apt/sources.list)
fi
[ -n "$uri" ] && [ -n "$suite" ] || { echo "build-libjpeg.sh: no Debian entry in the system's apt sources" >&2; exit 1; }

work=$out/libjpeg-turbo-src
rm -rf "$work"
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/source"
{
  echo "Types: deb-src"
  echo "URIs: $uri"
  echo "Suites: $suite"
  echo "Components: main"
  [ -n "$keyring" ] && echo "Signed-By: $keyring"
} > "$work/sources.list.d/corvane-src.sources"
apt_opts=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$work/sources.list.d"
          -o Dir::State::Lists="$work/lists" -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache=""
          -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update
(cd "$work/source" && apt-get "${apt_opts[@]}" -qq source libjpeg-turbo >/dev/null)
srcdir=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
[ -n "$srcdir" ] || { echo "build-libjpeg.sh: apt-get source gave no libjpeg-turbo tree" >&2; exit 1; }
version=${srcdir##*/libjpeg-turbo-}

dest=$out/libjpeg-turbo-$version
for arch in "${arches[@]}"; do
  rm -rf "$dest/$arch" "$work/build-$arch"
  # Read no environment variables: the codec behaves the same whatever the user's environment.
  cmake -S "$srcdir" -B "$work/build-$arch" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS=-DNO_GETENV -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DCMAKE_INSTALL_PREFIX="$dest/$arch" >/dev/null  # a default of c:/ fails the configure
  cmake --build "$work/build-$arch" -j2 --target jpeg-static >/dev/null
  # The static library and the four public headers are all the program needs.
  mkdir -p "$dest/$arch/include" "$dest/$arch/lib"
  cp "$work/build-$arch/libjpeg.a" "$dest/$arch/lib/libjpeg.a"
  cp "$srcdir/jpeglib.h" "$srcdir/jmorecfg.h" "$srcdir/jerror.h" \
     "$work/build-$arch/jconfig.h" "$dest/$arch/include/"
  touch "$dest/$arch/.complete"
done
rm -rf "$work"
echo "libjpeg-turbo $version: $dest"
