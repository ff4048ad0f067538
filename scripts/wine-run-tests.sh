#!/usr/bin/env bash
# Runs the Windows build's tests under wine64 inside a virtual X server.
# Usage: wine-run-tests.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
recorder=$build/tests/recorder.exe
[ -f "$recorder" ] || recorder=""
"$root/scripts/wine-prefix.sh" "$WINEPREFIX" $recorder
inner() {
  set -e
  wineserver -p
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
  rc=0
  ctest --test-dir "$build" --output-on-failure -j 2 || rc=$?
  if [ -x "$root/tests/e2e/run.sh" ]; then
    "$root/tests/e2e/run.sh" "$build" || rc=$?
  fi
  wineserver -k || true
  return $rc
}
export -f inner
export root build
xvfb-run -a -s "-screen 0 1024x768x24" bash -c inner
