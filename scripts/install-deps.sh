#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Corvane.
set -euo pipefail
pkgs=(cmake ninja-build g++ libgtest-dev
      g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64
      wine wine64 xvfb xauth x11-apps x11-utils netpbm fonts-liberation fonts-wine
      # localedef and its sources: the German and Czech locales of the Windows tests
      locales
      # the end-to-end suite checks a page in it (fonts-liberation has the Latin and Greek
      # letters of the captions)
      chromium
      # and drives it with puppeteer-core (scripts/install-puppeteer.sh) on Node
      nodejs npm
      # the thumbnail codec's libraries, built from Debian's source packages
      # (scripts/build-codec-libs.sh): libjpeg-turbo's SIMD code, and dpkg-source for
      # apt-get source
      nasm dpkg-dev
      # the same libraries' development packages for the native build of the codec, its tests
      # under the sanitizers and its fuzz targets
      libjpeg62-turbo-dev libpng-dev libgif-dev
      # the fuzz targets (tests/fuzz/run.sh): clang, its libFuzzer and sanitizer runtimes (only
      # recommended by clang, which this install leaves out), and llvm's coverage tools
      clang libclang-rt-dev llvm
      # the codec tests make their pictures with Debian's python3 and PIL
      # (tests/codec/codec_fixtures.py, tests/fuzz/make_seeds.py)
      python3 python3-pil
      # the layout of the sources (scripts/check-format.sh)
      clang-format
      # the hostile photo set (tests/tools/make-hostile.sh): jpegtran, numpy and PIL
      libjpeg-turbo-progs python3-numpy python3-pil
      )
# One query for all of them: one per package costs seconds at every run. It fails when some
# package was never installed, and still lists the others.
installed=" $({ dpkg-query -W -f='${Package}:${Status}\n' "${pkgs[@]}" 2>/dev/null || true; } |
              sed -n 's/:install ok installed$//p' | tr '\n' ' ')"
missing=()
for p in "${pkgs[@]}"; do
  # A Node from elsewhere brings its own npm, and Debian's npm package conflicts with it.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  [[ $installed == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== Installing with apt-get what is missing (a few minutes the first time):" \
       "${missing[*]}"
  # apt-get and dpkg tell every package they unpack and set up: hundreds of lines, kept in a log
  # that is shown when the install fails. sudo asks for a password on the terminal, not here.
  log=$(cd "$(dirname "$0")/.." && pwd)/build/install-deps.log
  mkdir -p "$(dirname "$log")"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if ! { $SUDO apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
           "${missing[@]}"; } </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps.sh: the install failed (apt-get's output above is kept in $log)" >&2
    exit 1
  fi
fi
