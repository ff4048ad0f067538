#!/usr/bin/env bash
# Builds the 64-bit Windows program and starts it under wine64, optionally on a directory.
# Each stage that has work to do says so in one line, with what takes long the first time; a
# stage already done says nothing, so that a later run prints the start line alone.
# Usage: run.sh [DIRECTORY]   (a Windows path such as 'Z:\home\me\Pictures' or a Linux path,
#                             absolute or relative to the folder the command is typed in)
# CORVANE_WINE names another loader to start the program with (tests/scripts/run_script_test.sh).
set -euo pipefail
source "$(dirname "$0")/run-common.sh"

corvane_build
corvane_prefix

args=()
[ $# -gt 0 ] && args=("$(wine_path "$1")")

# The prefix hands pages to xdg-open through Wine's winebrowser, which does not wait to see it
# fail: with no browser behind xdg-open, Display would seem to do nothing.
if ! why=$("$root/scripts/desktop-browser.sh"); then
  page="Corvane.htm into the folder it lists (or $WINEPREFIX/drive_c/Corvane.htm)"
  if [ $# -gt 0 ]; then
    if folder=$(linux_path "$1"); then
      [ -f "$folder" ] && folder=$(dirname "$folder")
      page=${folder%/}/Corvane.htm
    else
      page="Corvane.htm into $1"
    fi
  fi
  stage "No browser to show pages in: $why. Display writes $page for you to open"
fi

if [ -z "${DISPLAY:-}" ]; then
  stage "Starting Corvane under wine64 in a virtual X server, as there is no DISPLAY: its" \
        "window, and the pages it opens, are not shown (Ctrl+C ends it)"
  # Wine's background processes end with its server, a few seconds after the program: the X
  # server waits for them, so that they do not find it gone and say so.
  exec xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c '"$@"; rc=$?; wineserver -w; exit $rc' run.sh "$wine" "$build/corvane.exe" "${args[@]}"
fi
stage "Starting Corvane under wine64: its window opens in a few seconds"
exec "$wine" "$build/corvane.exe" "${args[@]}"
