#!/usr/bin/env bash
# Runs a Windows test program with the screen at another DPI: Wine reads the prefix's LogPixels
# as each process starts, so the value is set before the program starts and put back after it.
# Every Wine process started meanwhile gets that DPI too: CTest runs these tests alone.
# Usage: at-dpi.sh DPI PROGRAM.exe [ARGS...]   (WINEPREFIX set, as scripts/wine-run-tests.sh does)
set -u
dpi=$1
shift
wine=/usr/lib/wine/wine64
key='HKCU\Control Panel\Desktop'
before=$("$wine" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" { print $3 }')
restore() {
  if [ -n "$before" ]; then
    "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$((before))" /f >/dev/null 2>&1
  else
    "$wine" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
  fi
}
trap restore EXIT
"$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
  { echo "at-dpi: could not set the screen to $dpi DPI" >&2; exit 1; }
CORVANE_EXPECT_DPI=$dpi "$(dirname "$0")/../../scripts/wine-test.sh" "$@"
