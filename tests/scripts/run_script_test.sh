#!/usr/bin/env bash
# The README's first command, scripts/run.sh, over the Windows build that is already there: a run
# whose Wine prefix is to be prepared says so and that the program starts, and a second run
# prints the start line alone: no build, no prefix, no warning of CMake, no line of Wine's about
# the device of drive Z:. The real corvane.exe starts under wine64 on a Linux folder, in a
# virtual X server of run.sh's own (DISPLAY unset); a stand-in loader waits for its window, checks
# its caption and closes it as the close box would.
# Usage: run_script_test.sh   (run by CTest in the source tree's build/win64, which run.sh uses)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
# The test's prefix is kept between runs: making a new one takes half a minute, and its
# preparation is what the first run of each test redoes.
prefix=$root/build/win64/run-script-prefix
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/pictures"

cat >"$work/close-when-shown" <<'LOADER'
#!/usr/bin/env bash
# Starts the program with the real loader, waits (60 s at most) for its window to show the
# folder in its caption, writes down the caption last seen, and closes the window by a close
# message.
/usr/lib/wine/wine64 "$@" &
pid=$!
for _ in $(seq 1 300); do
  caption=$(xwininfo -root -tree 2>/dev/null | grep -o '"Corvane - [^"]*"' | head -n1)
  [ -n "$caption" ] && printf '%s\n' "$caption" >"$CAPTION"
  [ "$caption" = "\"$EXPECTED\"" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
timeout 60 /usr/lib/wine/wine64 taskkill /im corvane.exe >/dev/null 2>&1
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -9 "$pid" 2>/dev/null
wait "$pid"
LOADER
chmod +x "$work/close-when-shown"

status=0
fail() { echo "FAIL $*"; status=1; }
folder='Z:'${work//\//\\}'\pictures'
# run NAME: one run.sh, its output in $work/NAME.out, the caption seen in $work/NAME.caption.
run() {
  env -u DISPLAY WINEPREFIX="$prefix" CORVANE_WINE="$work/close-when-shown" \
      CAPTION="$work/$1.caption" EXPECTED="Corvane - $folder" timeout -k 10 600 "$root/scripts/run.sh" "$work/pictures" \
      </dev/null >"$work/$1.out" 2>&1
  local rc=$?
  echo "--- $1 run printed:"; cat "$work/$1.out"
  [ "$rc" -eq 0 ] || fail "$1 run: exit code $rc"
  [ "$(cat "$work/$1.caption" 2>/dev/null)" = "\"Corvane - $folder\"" ] ||
    fail "$1 run: no window captioned \"Corvane - $folder\" (seen: $(cat "$work/$1.caption" 2>/dev/null))"
  ! grep -q 'Read access denied' "$work/$1.out" || fail "$1 run: Wine's line about a device"
  ! grep -q 'CMAKE_TOOLCHAIN_FILE' "$work/$1.out" || fail "$1 run: CMake's warning"
}

rm -f "$prefix/.corvane-prepared"
run first
grep -q '^== Preparing the Wine prefix ' "$work/first.out" || fail "first run: no line of the prefix"
grep -q '^== Starting Corvane ' "$work/first.out" || fail "first run: no line of the start"
# The build is there, so nothing else is told; a build left behind by a source changed since
# may be.
unexpected=$(grep -v -e '^== Preparing the Wine prefix ' -e '^== Starting Corvane ' \
                     -e '^== Building Corvane$' "$work/first.out")
[ -z "$unexpected" ] || fail "first run: other lines: $unexpected"

run second
[ "$(grep -c '' "$work/second.out")" -eq 1 ] && grep -q '^== Starting Corvane ' "$work/second.out" ||
  fail "second run: not the start line alone"
[ "$status" -eq 0 ] && echo "ok   a run prepares the prefix and starts the program; a second run" \
                            "prints the start line alone"
exit $status
