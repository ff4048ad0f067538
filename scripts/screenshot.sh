#!/usr/bin/env bash
# Starts corvane.exe under a virtual X server in the build tree's prefix, waits for its window
# and saves a picture of the screen as BUILD_DIR/corvane-window.png. The prefix is its own
# (BUILD_DIR/screenshot-prefix unless WINEPREFIX is set) and starts without kept settings.
# Usage: screenshot.sh BUILD_DIR [ARGUMENT]
# Without ARGUMENT the program opens a small sample folder made in the prefix (C:\Sample Pictures).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
inside=""
if [ "${1:-}" = "--inside-x" ]; then inside=1; shift; fi
build=$(cd "$1" && pwd)
arg=${2:-}
inner() {
  set -euo pipefail
  wineserver -p || true  # one may linger from preparing the prefix
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
  # A first run's window: no settings kept from an earlier one.
  /usr/lib/wine/wine64 reg delete 'HKCU\Software\Corvane' /f >/dev/null 2>&1 || true
  if [ -n "$arg" ]; then
    /usr/lib/wine/wine64 "$build/corvane.exe" "$arg" >/dev/null 2>&1 &
  else
    /usr/lib/wine/wine64 "$build/corvane.exe" >/dev/null 2>&1 &
  fi
  pid=$!
  # The window's title starts with the product name.
  for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Corvane'; then break; fi
    sleep 0.2
  done
  sleep 1.5  # let it paint
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$build/corvane-window.png"
  kill "$pid" 2>/dev/null || true
  wineserver -k || true
}

if [ -n "$inside" ]; then
  if [ -z "$arg" ]; then
    sample="$WINEPREFIX/drive_c/Sample Pictures"
    mkdir -p "$sample/Holiday 2003" "$sample/Scans" "$sample/Web"
    for f in Beach.jpg Castle.gif Harbour.png logo.gif "Old town.jpg" sunset.jpg notes.txt; do
      [ -f "$sample/$f" ] || head -c 2048 /dev/zero > "$sample/$f"
    done
    arg='C:\Sample Pictures'
  fi
  inner
  exit
fi
[ -f "$build/corvane.exe" ] || { echo "no $build/corvane.exe: build the corvane target first" >&2; exit 1; }
export WINEPREFIX=${WINEPREFIX:-$build/screenshot-prefix} WINEARCH=win64 WINEDEBUG=-all \
       WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
timeout 30 wineserver -w || wineserver -k || true

# A window manager-less X server: the window appears where the program puts it.
xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-x "$build" "$arg"
echo "saved $build/corvane-window.png"
