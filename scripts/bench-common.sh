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
