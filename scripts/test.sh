#!/usr/bin/env bash
# Installs what is missing, builds Corvane three ways (native, Windows x86_64, Windows i686) and
# runs every test: native unit tests, Windows tests under wine64, the end-to-end suite, the
# release checks of the 32-bit build, and its release package run under an emulated 32-bit Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/install-deps.sh"

echo "== native build and tests"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

echo "== Windows x86_64 build and tests under wine64"
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
cmake --build build/win64 -j "$jobs"
"$root/scripts/wine-run-tests.sh" build/win64

echo "== Windows i686 release build"
cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j "$jobs"
"$root/scripts/check-release.sh" build/win32

echo "== the i686 release package under the emulated 32-bit Wine"
"$root/tests/release/run.sh" build/win64 build/win32
echo "== all tests passed"
