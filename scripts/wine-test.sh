#!/usr/bin/env bash
# Runs one Windows test program under wine64: CTest's emulator and the end-to-end driver.
# Wine on this Debian now and then aborts in the host's dynamic loader as the process ends
# ("Inconsistency detected by ld.so: dl-fini.c ..."), after the program has returned from
# main and printed its report. When that abort is the only thing wrong, that is, the test
# report says tests passed and none failed, the run counts as passed and a notice says what
# happened. A program that printed nothing is started once more. Every other failure keeps its
# exit code.
# Usage: wine-test.sh PROGRAM.exe [ARGS...]   (CORVANE_WINE names another loader to run)
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"${CORVANE_WINE:-/usr/lib/wine/wine64}" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
# A program that printed nothing at all never started (Wine now and then fails a start while
# another test starts at the same moment): it gets one more start, and says so.
if [ "$rc" -ne 0 ] && [ ! -s "$log" ]; then
  echo "wine-test: $1 did not start (exit code $rc, no output); starting it again" >&2
  "${CORVANE_WINE:-/usr/lib/wine/wine64}" "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
fi
if [ "$rc" -ne 0 ] && grep -q 'Inconsistency detected by ld.so' "$log" &&
   grep -q '^\[  PASSED  \] ' "$log" && ! grep -q '^\[  FAILED  \] ' "$log"; then
  echo "wine-test: the tests passed; exit code $rc came from the host loader's abort at" \
       "process exit, not from the program" >&2
  exit 0
fi
exit "$rc"
