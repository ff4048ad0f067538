#!/usr/bin/env bash
# Installs what is missing, builds Corvane three ways (native, Windows x86_64, Windows i686) and
# runs every test: native unit tests (also under the address, undefined-behaviour and thread
# sanitizers), the codec's decoders under libFuzzer, Windows tests under wine64, the end-to-end
# suite, the release checks of the 32-bit build, and its release package run under an emulated
# 32-bit Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
# Each phase is told with the seconds since the start, so a slow run shows where time went.
phase() { echo "== $* (at ${SECONDS} s)"; }

"$root/scripts/install-deps.sh"

phase "source layout against .clang-format"
"$root/scripts/check-format.sh"

phase "no include circle among the modules of src/index"
"$root/scripts/check-includes.sh"

phase "native build and tests"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

# The sanitized builds are Debug builds: asserts on, and far quicker to compile than optimised
# ones, which matters more here than the tests' speed.
phase "native tests under the address and undefined-behaviour sanitizers"
cmake -S . -B build/native-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCORVANE_SANITIZE=address,undefined -DCORVANE_WERROR=ON >/dev/null
cmake --build build/native-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/native-asan --output-on-failure -j "$jobs"

phase "the thumbnail, page, batch and codec tests under the thread sanitizer"
# GCC 12's TSan cannot place its shadow memory when mmap randomisation uses more than 28 bits;
# with address randomisation off for the build (which runs the tests to list them) and the
# tests it can.
no_aslr=()
if [ "$(sysctl -n vm.mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
cmake -S . -B build/native-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCORVANE_SANITIZE=thread -DCORVANE_WERROR=ON >/dev/null
"${no_aslr[@]}" cmake --build build/native-tsan -j "$jobs" --target corvane_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "${no_aslr[@]}" ctest --test-dir build/native-tsan --output-on-failure -j "$jobs" \
  -R '^(Thumbnail|FormThumbnail|Batch|FolderPage|ImageCodec)'

phase "the codec's decoders under libFuzzer, 15 s each"
"$root/tests/fuzz/run.sh" 15

# CMake keeps the toolchain of a folder's first configure and warns that it is unused when it is
# given again.
toolchain() {
  [ -f "$1/CMakeCache.txt" ] ||
    echo "-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$2.cmake"
}

phase "Windows x86_64 build and tests under wine64"
cmake -S . -B build/win64 -G Ninja $(toolchain build/win64 x86_64) -DCORVANE_WERROR=ON >/dev/null
cmake --build build/win64 -j "$jobs"
"$root/scripts/wine-run-tests.sh" build/win64

phase "Windows i686 release build"
cmake -S . -B build/win32 -G Ninja $(toolchain build/win32 i686) -DCORVANE_WERROR=ON >/dev/null
cmake --build build/win32 -j "$jobs"
"$root/scripts/check-release.sh" build/win32

phase "the i686 release package under the emulated 32-bit Wine"
"$root/tests/release/run.sh" build/win64 build/win32
phase "all tests passed"
