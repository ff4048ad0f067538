#!/usr/bin/env bash
# Runs the Windows build's tests under wine64 inside a virtual X server, in a prefix of the
# build tree: the recorder registered for pages and images, drive K: (a folder labelled
# PHOTOS), drive J: (a link to nothing: listed but not ready), the share \\server\share (an
# empty folder), a German locale for the second regional run. Every step has a time limit, so
# that a stuck Wine process cannot hang it.
# Usage: wine-run-tests.sh BUILD_DIR [CTEST_ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
# A crash ends the test at once instead of starting the debugger, which can hang the run.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
recorder=$build/tests/recorder.exe
[ -f "$recorder" ] || recorder=""

# A server left over from an earlier, interrupted run would keep its old drive list.
wineserver -k 2>/dev/null || true
"$root/scripts/wine-prefix.sh" "$WINEPREFIX" $recorder

# Wine reads its drive list when its server starts: the links go in before that.
drives=$build/wine-drives
mkdir -p "$drives/k"
printf PHOTOS > "$drives/k/.windows-label"
rm -rf "$drives/missing"
ln -sfn "$drives/k" "$WINEPREFIX/dosdevices/k:"
ln -sfn "$drives/missing" "$WINEPREFIX/dosdevices/j:"
# \\server\share: Wine reaches a share's folders through dosdevices/unc/SERVER/SHARE.
mkdir -p "$drives/share" "$WINEPREFIX/dosdevices/unc/server"
ln -sfn "$drives/share" "$WINEPREFIX/dosdevices/unc/server/share"

for locale in de_DE cs_CZ; do
  if [ ! -d "$build/locale/$locale.UTF-8" ] && command -v localedef >/dev/null; then
    mkdir -p "$build/locale"
    localedef -i "$locale" -f UTF-8 "$build/locale/$locale.UTF-8" >/dev/null 2>&1 || true
  fi
done

e2e=""
# With CTEST_ARGS the end-to-end suite is left out, unless CORVANE_E2E_FILTER picks some of its
# tests (tests/e2e/run.sh).
if [ -x "$root/tests/e2e/run.sh" ] && { [ $# -eq 0 ] || [ -n "${CORVANE_E2E_FILTER:-}" ]; } &&
   [ -f "$build/tests/e2e/corvane_e2e.exe" ]; then
  e2e=1
  "$root/tests/e2e/run.sh" prepare "$build"
fi

inner() {
  set -u
  # A persistent server, and one throw-away process whose background services then hold no
  # pipe of ours.
  wineserver -p
  timeout 120 /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
  rc=0
  ctest --test-dir "$build" --output-on-failure --timeout 120 -j 2 "$@" </dev/null || rc=$?
  if [ -n "$e2e" ]; then
    "$root/tests/e2e/run.sh" run "$build" </dev/null || rc=$?
  fi
  wineserver -k 2>/dev/null || true
  return $rc
}
export root build e2e
trap 'wineserver -k 2>/dev/null || true' EXIT
# xvfb-run is a POSIX sh script, which drops exported bash functions: the function travels as
# text instead.
timeout -k 30 1800 xvfb-run -a -s "-screen 0 1024x768x24" \
  bash -c "$(declare -f inner); inner \"\$@\"" inner "$@"
