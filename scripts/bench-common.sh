# Sourced by the Wine benchmarks: where they build, how, and the Wine prefix they run in.
# Each sets `root` (the checkout) before sourcing.

# bench_build_dir ARGS...: `build` becomes the first argument when it is no option (default
# build/bench-win64), made absolute; `bench_args` holds the arguments after it.
bench_build_dir() {
  build=$root/build/bench-win64
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build=$1
    shift
  fi
  bench_args=("$@")
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
}

# bench_build TARGET...: the Windows x86_64 release build of those targets in $build.
bench_build() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" >/dev/null
  cmake --build "$build" -j 2 --target "$@"
}

# bench_prefix [DATA]: the Wine environment exported and its prefix under $build made; DATA, when
# given, is seen through drive B:, as a user's picture drive would be.
bench_prefix() {
  export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
  # Wine reads its drive list when its server starts: the link goes in while none runs.
  wineserver -k 2>/dev/null || true
  if [ $# -gt 0 ]; then ln -sfn "$1" "$WINEPREFIX/dosdevices/b:"; fi
}

# bench_image_tools [PACKAGE:COMMAND...]: the photo makers and ImageMagick of the image
# benchmarks, from Debian's packages where missing, with any further package whose command is
# not there. python3 may be a shim of another Python without numpy, and another "convert" may
# come first on the PATH: `py`, `convert` and `identify` name Debian's own.
bench_image_tools() {
  py=/usr/bin/python3 convert=/usr/bin/convert identify=/usr/bin/identify
  local need=() extra
  $py -c 'import numpy' 2>/dev/null || need+=(python3-numpy)
  $py -c 'import PIL' 2>/dev/null || need+=(python3-pil)
  { [ -x $convert ] && $convert -version | grep -q ImageMagick; } || need+=(imagemagick)
  for extra in "$@"; do
    command -v "${extra#*:}" >/dev/null || need+=("${extra%%:*}")
  done
  if [ ${#need[@]} -gt 0 ]; then
    echo "== installing ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
}
