#!/usr/bin/env bash
# The README's first command, scripts/run.sh, over the Windows build that is already there: a run
# whose Wine prefix is to be prepared says so and that the program starts, and a second run
# prints the start line alone: no build, no prefix, no warning of CMake, no line of Wine's about
# the device of drive Z:. The real corvane.exe starts under wine64 on a Linux folder, in a
# virtual X server of run.sh's own (DISPLAY unset); a stand-in loader waits for its window, checks
# its caption and closes it as the close box would. The first run names the folder by its
# absolute path, the second by a path relative to where run.sh is typed; in the second, Display
# is clicked, and the page must reach the desktop's browser, here a stand-in xdg-open on PATH
# that logs what it is given, with no message box on the way. A last run, on a PATH without
# xdg-open, must say in one line where the page is written (its loader starts nothing).
# Usage: run_script_test.sh   (run by CTest in the source tree's build/win64, which run.sh uses)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
# The test's prefix is kept between runs: making a new one takes half a minute, and its
# preparation is what the first run of each test redoes.
prefix=$root/build/win64/run-script-prefix
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/pictures" "$work/bin" "$work/elsewhere"
ppmmake red 24 16 | ppmquant 16 2>/dev/null | ppmtogif 2>/dev/null >"$work/pictures/a.gif"

# The desktop's browser: logs each argument on a line of its own.
cat >"$work/bin/xdg-open" <<'OPENER'
#!/usr/bin/env bash
printf '%s\n' "$@" >>"$OPENED"
OPENER
chmod +x "$work/bin/xdg-open"

cat >"$work/close-when-shown" <<'LOADER'
#!/usr/bin/env bash
# Starts the program with the real loader, waits (60 s at most) for its window to show the
# folder in its caption, writes down the caption last seen, clicks Display when PRESS names the
# driver, and closes the window by a close message.
/usr/lib/wine/wine64 "$@" &
pid=$!
for _ in $(seq 1 300); do
  caption=$(xwininfo -root -tree 2>/dev/null | grep -o '"Corvane - [^"]*"' | head -n1)
  [ -n "$caption" ] && printf '%s\n' "$caption" >"$CAPTION"
  [ "$caption" = "\"$EXPECTED\"" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if [ -n "${PRESS:-}" ] && [ "$caption" = "\"$EXPECTED\"" ]; then
  timeout 60 /usr/lib/wine/wine64 "$PRESS" "$EXPECTED" "Z:${OPENED//\//\\}" 15 </dev/null \
    2>&1 | tr -d '\r' >"$PRESSED"
fi
timeout 60 /usr/lib/wine/wine64 taskkill /im corvane.exe >/dev/null 2>&1
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -9 "$pid" 2>/dev/null
wait "$pid"
LOADER
chmod +x "$work/close-when-shown"

status=0
fail() { echo "FAIL $*"; status=1; }
folder='Z:'${work//\//\\}'\pictures'
# run NAME FOLDER [VARIABLE=VALUE...]: one run.sh typed in $here, its output in $work/NAME.out,
# the caption seen in $work/NAME.caption.
here=$work
run() {
  local name=$1 arg=$2
  shift 2
  (cd "$here" && env -u DISPLAY WINEPREFIX="$prefix" CORVANE_WINE="$work/close-when-shown" \
      PATH="$work/bin:$PATH" OPENED="$work/opened.log" CAPTION="$work/$name.caption" \
      EXPECTED="Corvane - $folder" "$@" timeout -k 10 600 "$root/scripts/run.sh" "$arg" \
      </dev/null >"$work/$name.out" 2>&1)
  local rc=$?
  echo "--- $name run printed:"; cat "$work/$name.out"
  [ "$rc" -eq 0 ] || fail "$name run: exit code $rc"
  [ "$(cat "$work/$name.caption" 2>/dev/null)" = "\"Corvane - $folder\"" ] ||
    fail "$name run: no window captioned \"Corvane - $folder\" (seen: $(cat "$work/$name.caption" 2>/dev/null))"
  ! grep -q 'Read access denied' "$work/$name.out" || fail "$name run: Wine's line about a device"
  ! grep -q 'CMAKE_TOOLCHAIN_FILE' "$work/$name.out" || fail "$name run: CMake's warning"
}

rm -f "$prefix/.corvane-prepared"
run first "$work/pictures"
grep -q '^== Preparing the Wine prefix ' "$work/first.out" || fail "first run: no line of the prefix"
grep -q '^== Starting Corvane ' "$work/first.out" || fail "first run: no line of the start"
# The build is there, so nothing else is told; a build left behind by a source changed since
# may be.
unexpected=$(grep -v -e '^== Preparing the Wine prefix ' -e '^== Starting Corvane ' \
                     -e '^== Building Corvane$' "$work/first.out")
[ -z "$unexpected" ] || fail "first run: other lines: $unexpected"

# Typed in $work/elsewhere: "../pictures" is $work/pictures.
here=$work/elsewhere
run second ../pictures PRESS="$root/build/win64/tests/press-display.exe" PRESSED="$work/pressed"
[ "$(grep -c '' "$work/second.out")" -eq 1 ] && grep -q '^== Starting Corvane ' "$work/second.out" ||
  fail "second run: not the start line alone"
echo "--- Display:"; cat "$work/pressed" 2>/dev/null
[ -f "$work/pictures/Corvane.htm" ] || fail "Display: no page written"
[ "$(cat "$work/opened.log" 2>/dev/null)" = "file://$work/pictures/Corvane.htm" ] ||
  fail "Display: the desktop's browser was not handed the page (it was given: $(cat "$work/opened.log" 2>/dev/null))"
boxes=$(sed -n 's/^boxes=\([0-9]*\) .*/\1/p' "$work/pressed" 2>/dev/null)
[ -n "$boxes" ] && [ "$boxes" -le 1 ] || fail "Display: ${boxes:-an unknown number of} message boxes"

# No xdg-open on PATH: every program but that one, and a loader that starts nothing.
mkdir -p "$work/no-opener"
for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  for program in "$dir"/*; do
    name=${program##*/}
    [ "$name" = xdg-open ] || [ -e "$work/no-opener/$name" ] || ln -s "$program" "$work/no-opener/$name"
  done
done
printf '#!/bin/sh\nexit 0\n' >"$work/start-nothing"
chmod +x "$work/start-nothing"
(cd "$work" && DISPLAY=:255 WINEPREFIX="$prefix" CORVANE_WINE="$work/start-nothing" \
   PATH="$work/no-opener" timeout -k 10 600 "$root/scripts/run.sh" pictures/a.gif \
   </dev/null >"$work/third.out" 2>&1) || fail "run without xdg-open: exit code $?"
echo "--- run without xdg-open printed:"; cat "$work/third.out"
grep -qxF "== No browser to show pages in: there is no xdg-open (Debian's xdg-utils). Display writes $work/pictures/Corvane.htm for you to open" \
  "$work/third.out" || fail "run without xdg-open: no line saying where the page goes"

[ "$status" -eq 0 ] && echo "ok   a run prepares the prefix and starts the program; a second run," \
                            "on a relative folder, prints the start line alone, and its Display" \
                            "hands the page to the desktop's browser; without one, a run says" \
                            "where the page goes"
exit $status
