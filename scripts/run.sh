#!/usr/bin/env bash
# Builds the 64-bit Windows program and starts it under wine64, optionally on a directory.
# Usage: run.sh [DIRECTORY]   (a Windows path such as 'Z:\home\me\Pictures' or a Linux path)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
cmake --build build/win64 -j "$(nproc)" --target corvane
export WINEPREFIX=${WINEPREFIX:-$root/build/run-prefix} WINEARCH=win64 WINEDEBUG=-all \
       WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
args=()
if [ $# -gt 0 ]; then
  arg=$1
  # A Linux path is seen by Wine through drive Z:.
  if [[ $arg == /* ]]; then arg="Z:${arg//\//\\}"; fi
  args=("$arg")
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" /usr/lib/wine/wine64 build/win64/corvane.exe "${args[@]}"
fi
exec /usr/lib/wine/wine64 build/win64/corvane.exe "${args[@]}"
