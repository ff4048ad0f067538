#!/usr/bin/env bash
# Builds the thumbnail codec's libraries, static, for mingw x86_64 and i686, from Debian's source
# packages: libjpeg-turbo (with its SIMD code, through nasm), libpng (libpng1.6), giflib and
# zlib. Only what the codec links is built: libjpeg-turbo's static library by its own build,
# the reading half of libpng and giflib and zlib's inflate by a small generated CMake project.
# No tools, no shared libraries, no tests. The sources come through a private deb-src list that
# mirrors the system's own Debian entry (same archive, same suite, component main): the
# system's sources and package lists stay untouched.
# Each architecture is installed under BUILD_ROOT/codec-libs-<key>/<arch>/ (include/, lib/),
# <key> being this script's own hash, so that a changed recipe builds anew. Done once: when
# both are there, this is a no-op.
# Usage: build-codec-libs.sh BUILD_ROOT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_ROOT" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
arches=(x86_64 i686)
key=$(sha1sum "$0" | cut -c1-10)
dest=$out/codec-libs-$key

built() {
  local arch
  for arch in "${arches[@]}"; do [ -f "$dest/$arch/.complete" ] || return 1; done
}

built && exit 0
# Two configures at once (the x86_64 and the i686 build) fetch and build them once.
exec 9> "$out/.codec-libs.lock"
flock 9
built && exit 0

for tool in nasm dpkg-source cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build-codec-libs.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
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
[ -n "$uri" ] && [ -n "$suite" ] || { echo "build-codec-libs.sh: no Debian entry in the system's apt sources" >&2; exit 1; }

work=$out/codec-libs-src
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
packages=(libjpeg-turbo libpng1.6 giflib zlib)
(cd "$work/source" && apt-get "${apt_opts[@]}" -qq source "${packages[@]}" >/dev/null)
# tree PACKAGE: the unpacked source tree of a package.
tree() {
  local dir
  dir=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1)
  [ -n "$dir" ] || { echo "build-codec-libs.sh: apt-get source gave no $1 tree" >&2; exit 1; }
  echo "$dir"
}
jpeg=$(tree libjpeg-turbo) png=$(tree libpng1.6) gif=$(tree giflib) zlib=$(tree zlib)

# libpng, giflib and zlib: the files the codec needs, compiled as they stand. None of the three
# reads an environment variable; libjpeg-turbo is told not to (NO_GETENV), so that the codec
# behaves the same whatever the user's environment.

# libpng's configuration: the prebuilt one, less writing and the progressive reader, which the
# codec does not use (and which would pull in zlib's deflate).
mkdir -p "$work/small"
grep -v -E '^#define PNG_(WRITE|SIMPLIFIED_WRITE|SAVE_INT_32|PROGRESSIVE_READ)' \
  "$png/scripts/pnglibconf.h.prebuilt" > "$work/small/pnglibconf.h"
# paths DIR FILE...: the files' paths in DIR, on one line.
paths() { local dir=$1; shift; printf "$dir/%s " "$@"; }
cat > "$work/small/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(corvane_codec_libs C)
add_library(z STATIC
  $(paths "$zlib" adler32.c crc32.c inffast.c inflate.c inftrees.c zutil.c))
target_include_directories(z PUBLIC $zlib)
add_library(png STATIC
  $(paths "$png" png.c pngerror.c pngget.c pngmem.c pngread.c pngrio.c pngrtran.c \
      pngrutil.c pngset.c pngtrans.c))
target_include_directories(png PUBLIC $work/small $png)
target_link_libraries(png PUBLIC z)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # SSE2 row filters: every x86_64 processor has SSE2; the 32-bit build keeps plain C for XP
  # machines without it.
  target_sources(png PRIVATE $png/intel/intel_init.c $png/intel/filter_sse2_intrinsics.c)
  target_compile_definitions(png PRIVATE PNG_INTEL_SSE)
endif()
add_library(gif STATIC
  $(paths "$gif" dgif_lib.c gif_err.c gifalloc.c openbsd-reallocarray.c))
CMAKE

for arch in "${arches[@]}"; do
  rm -rf "$dest/$arch"
  mkdir -p "$dest/$arch/include" "$dest/$arch/lib"
  toolchain=$root/cmake/mingw-$arch.cmake
  cmake -S "$jpeg" -B "$work/jpeg-$arch" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS=-DNO_GETENV -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DCMAKE_INSTALL_PREFIX="$dest/$arch" >/dev/null  # a default of c:/ fails the configure
  cmake --build "$work/jpeg-$arch" -j2 --target jpeg-static >/dev/null
  cmake -S "$work/small" -B "$work/small-$arch" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/small-$arch" -j2 >/dev/null
  # The static libraries and the public headers are all the program needs.
  cp "$work/jpeg-$arch/libjpeg.a" "$work/small-$arch"/lib{png,gif,z}.a "$dest/$arch/lib/"
  cp "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$work/jpeg-$arch/jconfig.h" \
     "$png/png.h" "$png/pngconf.h" "$work/small/pnglibconf.h" "$gif/gif_lib.h" \
     "$zlib/zlib.h" "$zlib/zconf.h" "$dest/$arch/include/"
  printf '%s\n' "${jpeg##*/}" "${png##*/}" "${gif##*/}" "${zlib##*/}" > "$dest/$arch/.complete"
done
rm -rf "$work"
echo "codec libraries ($(tr '\n' ' ' < "$dest/${arches[0]}/.complete")): $dest"
