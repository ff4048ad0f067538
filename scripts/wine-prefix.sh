#!/usr/bin/env bash
# Prepares a Wine prefix for tests and for running the program: fonts, no window manager waits,
# Arial mapped to Liberation Sans, and for pages and images either a recorder (the tests) or,
# with --desktop (scripts/run.sh), the Linux desktop's browser and viewer.
# Returns once the prefix's wineserver has ended, so that the registry is on disk and drive
# links made afterwards are seen by the next Wine process.
# Usage: wine-prefix.sh PREFIX [RECORDER_EXE | --desktop]
set -euo pipefail
prefix=$1
recorder=${2:-}
desktop=""
[ "$recorder" = --desktop ] && { desktop=1; recorder=""; }
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # No DISPLAY is needed; the output is dropped so that no pipe is held open.
  timeout 300 $wine wineboot -i </dev/null >/dev/null 2>&1 || true
  timeout 60 wineserver -w || true
fi
if [ ! -f "$prefix/system.reg" ]; then
  echo "wine-prefix.sh: could not create the Wine prefix $prefix" >&2
  exit 1
fi
mkdir -p "$prefix/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
{
  printf 'REGEDIT4\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"Arial"="Liberation Sans"\r\n\r\n'
  if [ -n "$recorder" ]; then
    mkdir -p "$prefix/drive_c/tools"
    cp "$recorder" "$prefix/drive_c/tools/recorder.exe"
    # HKEY_CURRENT_USER\Software\Classes is not merged into HKEY_CLASSES_ROOT on Wine 8.
    for ext in htm gif jpg png; do
      printf '[HKEY_CLASSES_ROOT\\.%s]\r\n@="CorvaneTest.%s"\r\n\r\n' "$ext" "$ext"
      printf '[HKEY_CLASSES_ROOT\\CorvaneTest.%s\\shell\\open\\command]\r\n@="\\"C:\\\\tools\\\\recorder.exe\\" \\"%%1\\""\r\n\r\n' "$ext"
    done
  fi
  if [ -n "$desktop" ]; then
    # Prepared with the overrides above (no Mono, no Gecko to download), the prefix has no
    # program for these types. Wine's winebrowser hands a file to xdg-open, so to the desktop's
    # own browser and image viewer; htmlfile's command is the one Wine gives it.
    for entry in htm:htmlfile html:htmlfile gif:giffile jpg:jpegfile png:pngfile; do
      printf '[HKEY_CLASSES_ROOT\\.%s]\r\n@="%s"\r\n\r\n' "${entry%%:*}" "${entry#*:}"
    done
    for class in htmlfile giffile jpegfile pngfile; do
      printf '[HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\r\n@="\\"C:\\\\windows\\\\system32\\\\winebrowser.exe\\" \\"%%1\\""\r\n\r\n' "$class"
    done
  fi
} > "$reg"
timeout 120 $wine regedit /S "Z:${reg//\//\\}" </dev/null >/dev/null 2>&1
timeout 60 wineserver -w || true
