#!/usr/bin/env bash
# Builds the 64-bit Windows program and starts it under wine64, optionally on a directory.
# Each stage that has work to do says so in one line, with what takes long the first time; a
# stage already done says nothing, so that a later run prints the start line alone.
# Usage: run.sh [DIRECTORY]   (a Windows path such as 'Z:\home\me\Pictures' or a Linux path)
# CORVANE_WINE names another loader to start the program with (tests/scripts/run_script_test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
stage() { echo "== $*"; }

"$root/scripts/install-deps.sh"  # names the packages it installs, if any

# The codec libraries are built once into a folder named after their script's hash, as the
# configure (cmake/codec-libs.cmake) would build them; here the wait is told.
codec_key=$(sha1sum scripts/build-codec-libs.sh | cut -c1-10)
if [ ! -f "build/codec-libs-$codec_key/x86_64/.complete" ]; then
  stage "Building the image libraries (libjpeg-turbo, libpng, giflib, zlib) from Debian's" \
        "sources (a few minutes the first time, with the download)"
  scripts/build-codec-libs.sh build >/dev/null
fi

build=build/win64
log=$build/run-build.log
mkdir -p "$build"
: >"$log"
told=""
if [ ! -f "$build/build.ninja" ]; then
  stage "Building Corvane for 64-bit Windows (a few minutes the first time)"
  told=1
  # CMake keeps the toolchain of the first configure, and warns that it is unused when it is
  # given again to a configured folder.
  first=()
  [ -f "$build/CMakeCache.txt" ] ||
    first=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake)
  cmake -S . -B "$build" -G Ninja "${first[@]}" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
# The build's lines go to the log. A build step is told once, as it starts: whether there is
# any cannot be known before, since the check of the sources' folders always runs (and a dry
# run pretends that it changed something).
building() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [ -z "$told" ] && [[ $line == \[*/*\]* && $line != *"Re-checking globbed directories"* ]]
    then
      stage "Building Corvane"
      told=1
    fi
  done
}
if ! cmake --build "$build" -j "$(nproc)" --target corvane 2>&1 | building; then
  cat "$log" >&2
  echo "run.sh: the build failed (its output above is kept in $log)" >&2
  exit 1
fi

export WINEPREFIX=${WINEPREFIX:-$root/build/run-prefix} WINEARCH=win64 WINEDEBUG=-all \
       WINEDLLOVERRIDES="mscoree,mshtml="
# A prefix prepared by this very recipe is used as it is: preparing it again costs a Wine start
# and a wait for its server, some seconds at every run.
prepared=$WINEPREFIX/.corvane-prepared
recipe=$(sha1sum scripts/wine-prefix.sh | cut -c1-10)
if [ "$(cat "$prepared" 2>/dev/null)" != "$recipe" ]; then
  if [ -f "$WINEPREFIX/system.reg" ]; then
    stage "Preparing the Wine prefix $WINEPREFIX"
  else
    stage "Preparing the Wine prefix $WINEPREFIX (about half a minute the first time)"
  fi
  "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
  echo "$recipe" >"$prepared"
fi

args=()
if [ $# -gt 0 ]; then
  arg=$1
  # A Linux path is seen by Wine through drive Z:.
  if [[ $arg == /* ]]; then arg="Z:${arg//\//\\}"; fi
  args=("$arg")
fi
wine=${CORVANE_WINE:-/usr/lib/wine/wine64}
if [ -z "${DISPLAY:-}" ]; then
  stage "Starting Corvane under wine64 in a virtual X server, as there is no DISPLAY: its" \
        "window is not shown (Ctrl+C ends it)"
  # Wine's background processes end with its server, a few seconds after the program: the X
  # server waits for them, so that they do not find it gone and say so.
  exec xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c '"$@"; rc=$?; wineserver -w; exit $rc' run.sh "$wine" "$build/corvane.exe" "${args[@]}"
fi
stage "Starting Corvane under wine64: its window opens in a few seconds"
exec "$wine" "$build/corvane.exe" "${args[@]}"
