# What scripts/run.sh and scripts/index.sh share, sourced by both (with set -euo pipefail): the
# packages, the build of the 64-bit Windows program, its Wine prefix, and Linux paths as the
# program sees them. Each stage that has work to do says so in one line, with what takes long the
# first time; a stage already done says nothing.
# stage_fd: where the stage lines go (1 by default; index.sh keeps its standard output for the
# program's lines).
# CORVANE_WINE names another loader to start the program with (tests/scripts/).

# The folder the command was typed in, for relative paths: the scripts work in the checkout.
typed_in=$PWD
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
stage_fd=${stage_fd:-1}
stage() { echo "== $*" >&"$stage_fd"; }
build=build/win64
wine=${CORVANE_WINE:-/usr/lib/wine/wine64}

# linux_path WORD: a Linux path, absolute or relative to the folder the command was typed in,
# made absolute as typed ("..", "." and doubled slashes go, symbolic links stay); fails for a
# Windows path (a drive letter, a share's \\server\share or //server/share).
linux_path() {
  local word=$1
  case "$word" in
    '' | [A-Za-z]:* | '\\'* | //[!/]*) return 1 ;;
  esac
  [[ $word == /* ]] || word=$typed_in/$word
  realpath -m -s -- "$word"
}

# wine_path WORD: the path as the program takes it: a Linux path seen by Wine through drive Z:,
# a Windows path as it is.
wine_path() {
  local path
  if path=$(linux_path "$1"); then printf 'Z:%s\n' "${path//\//\\}"; else printf '%s\n' "$1"; fi
}

# The packages, the codec libraries and the program, each only when missing or out of date.
corvane_build() {
  "$root/scripts/install-deps.sh" >&"$stage_fd"  # names the packages it installs, if any

  # The codec libraries are built once into a folder named after their script's hash, as the
  # configure (cmake/codec-libs.cmake) would build them; here the wait is told.
  local codec_key
  codec_key=$(sha1sum scripts/build-codec-libs.sh | cut -c1-10)
  if [ ! -f "build/codec-libs-$codec_key/x86_64/.complete" ]; then
    stage "Building the image libraries (libjpeg-turbo, libpng, giflib, zlib) from Debian's" \
          "sources (a few minutes the first time, with the download)"
    scripts/build-codec-libs.sh build >/dev/null
  fi

  local log=$build/run-build.log
  mkdir -p "$build"
  : >"$log"
  told=""
  if [ ! -f "$build/build.ninja" ]; then
    stage "Building Corvane for 64-bit Windows (a few minutes the first time)"
    told=1
    # CMake keeps the toolchain of the first configure, and warns that it is unused when it is
    # given again to a configured folder.
    local first=()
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
    echo "$(basename "$0"): the build failed (its output above is kept in $log)" >&2
    exit 1
  fi
}

# The Wine prefix both scripts run the program in, its pages and images handed to the Linux
# desktop (scripts/wine-prefix.sh --desktop).
corvane_prefix() {
  export WINEPREFIX=${WINEPREFIX:-$root/build/run-prefix} WINEARCH=win64 WINEDEBUG=-all \
         WINEDLLOVERRIDES="mscoree,mshtml="
  # A prefix prepared by this very recipe is used as it is: preparing it again costs a Wine
  # start and a wait for its server, some seconds at every run.
  local prepared=$WINEPREFIX/.corvane-prepared recipe
  recipe=$(sha1sum scripts/wine-prefix.sh | cut -c1-10)
  if [ "$(cat "$prepared" 2>/dev/null)" != "$recipe" ]; then
    if [ -f "$WINEPREFIX/system.reg" ]; then
      stage "Preparing the Wine prefix $WINEPREFIX"
    else
      stage "Preparing the Wine prefix $WINEPREFIX (about half a minute the first time)"
    fi
    "$root/scripts/wine-prefix.sh" "$WINEPREFIX" --desktop
    echo "$recipe" >"$prepared"
  fi
}
