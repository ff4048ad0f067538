#!/usr/bin/env bash
# The release smoke test: unzips the release package of the i686 build, and runs its corvane.exe
# (beside its Corvane.hlp) under the emulated 32-bit Wine (scripts/wine32-setup.sh) in a 64-bit
# prefix of the i686 build tree, driven by tests/release/release_smoke_test.cpp, built in the
# x86_64 tree, whose corvane.exe writes the reference page. A failure in the emulation itself is
# named as such, and fails like any other.
# Usage: run.sh BUILD_X86_64 BUILD_I686
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build64=$(cd "$1" && pwd)
build32=$(cd "$2" && pwd)
root=$top/build/wine32/root
loader32=$root/usr/lib/wine/wine
loader64=$root/usr/lib/wine/wine64
driver=$build64/tests/release/corvane_release_smoke.exe
recorder=$build64/tests/recorder.exe
reference=$build64/corvane.exe
zip=$build32/corvane-2.9.47-win32.zip
smoke=$build32/release-smoke
export WINEPREFIX=$build32/wineprefix WINEARCH=win64 WINEDEBUG=-all TZ=UTC
# No debugger pops up for a crash: the driver sees the process end.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
started=$(date +%s)

say() { echo "release smoke: $*"; }
fail() { echo "release smoke: FAILED: $*" >&2; exit 1; }
for f in "$driver" "$recorder" "$reference" "$zip"; do
  [ -f "$f" ] || fail "missing $f (build the x86_64 and the i686 trees first)"
done

"$top/scripts/wine32-setup.sh" "$root" || fail "could not prepare the 32-bit Wine in $root"
say "32-bit Wine in $root ($(($(date +%s) - started)) s)"

# A server left over from an interrupted run would keep its old drive list.
wineserver -k 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

# The prefix: a 64-bit one, with the 32-bit system DLLs of the private root in syswow64 and Wine's
# 32-bit set-up run by the emulated loader (its side-by-side assemblies give the release the
# common controls 6 that its manifest asks for; without them it gets the classic controls).
# Done once per root. Then the usual test set-up: fonts, no window manager waits, the recorder
# registered for pages and images (after Wine's set-up, which would register its own).
wow=$WINEPREFIX/drive_c/windows/syswow64
prepared="$(cat "$root/.corvane-wine32"), 32-bit set-up 1"
if [ "$(cat "$WINEPREFIX/.corvane-wow64" 2>/dev/null)" != "$prepared" ]; then
  "$top/scripts/wine-prefix.sh" "$WINEPREFIX" || fail "could not create the prefix $WINEPREFIX"
  mkdir -p "$wow"
  ln -f "$root"/usr/lib/i386-linux-gnu/wine/i386-windows/* "$wow"/ 2>/dev/null ||
    cp -f "$root"/usr/lib/i386-linux-gnu/wine/i386-windows/* "$wow"/
  cp -f "$root/usr/i686-w64-mingw32/lib/zlib1.dll" "$wow"/
  timeout 600 "$loader32" rundll32 setupapi,InstallHinfSection Wow64Install 128 \
    "\\\\?\\unix$root/usr/share/wine/wine.inf" </dev/null >"$WINEPREFIX/wow64-setup.log" 2>&1 || true
  timeout 120 wineserver -w || true
  ls -d "$WINEPREFIX"/drive_c/windows/winsxs/x86_microsoft.windows.common-controls_* >/dev/null 2>&1 ||
    fail "the emulated 32-bit Wine could not set up the prefix: the fault lies in the emulation" \
         "(qemu-i386-static with $loader32), see $WINEPREFIX/wow64-setup.log"
  echo "$prepared" > "$WINEPREFIX/.corvane-wow64"
fi
"$top/scripts/wine-prefix.sh" "$WINEPREFIX" "$recorder" || fail "could not prepare the prefix $WINEPREFIX"
say "prefix $WINEPREFIX ($(($(date +%s) - started)) s)"

# The program as users get it: unzipped, the exe beside its help file.
rm -rf "$smoke"
mkdir -p "$smoke/app" "$smoke/fixtures/pics/sub"
(cd "$smoke/app" && cmake -E tar xf "$zip")
exe=$(find "$smoke/app" -name corvane.exe | head -n1)
[ -n "$exe" ] && [ -f "$(dirname "$exe")/Corvane.hlp" ] || fail "$zip holds no corvane.exe beside Corvane.hlp"

# E:\pics: listed images of several sizes (one past 4 GiB, sparse) and names, files of other
# types, a subfolder; fixed times, so that the page is the same on every run.
pics=$smoke/fixtures/pics
n=0
for f in a.gif c.jpg d.png Photo.GIF "x & y.gif" "ω.gif" e.bmp b.jpeg notes.txt sub/s.png; do
  n=$((n + 1))
  head -c $((n * 1500 + 7)) /dev/zero > "$pics/$f"
  touch -d "2023-0$((n % 9 + 1))-1$((n % 10)) 0$((n % 10)):3$((n % 10)):1$((n % 10))" "$pics/$f"
done
truncate -s 5000000123 "$pics/big.png"
touch -d "2019-12-31 23:59:59" "$pics/big.png"
head -c 1234 /dev/zero > "$pics/late.jpg"
touch -d "2040-07-04 12:34:56" "$pics/late.jpg"
# E:\photos for the thumbnails: a sideways JPEG (red left, blue right, EXIF orientation 6), a
# picture smaller than the box and a damaged JPEG; E:\clear, a PNG with transparency. One photo
# to decode in each, so one worker: the emulated 32-bit Wine does not survive two threads that
# allocate large blocks at once (a bare two-thread malloc loop brings it down as well).
photos=$smoke/fixtures/photos
mkdir -p "$photos" "$smoke/fixtures/clear"
pnmcat -lr <(ppmmake red 300 400) <(ppmmake blue 300 400) | pnmtojpeg > "$photos/turned.jpg"
"$top/tests/tools/exif-orientation.py" "$photos/turned.jpg" 6
ppmmake green 48 32 | pnmtopng > "$photos/small.png"
printf 'not a picture at all' > "$photos/broken.jpg"
ppmmake blue 300 600 | pnmtopng -alpha <(pgmmake 0.5 300 600) > "$smoke/fixtures/clear/clear.png"
# E:\hostile: the hostile photo set (tests/tools/make-hostile.sh --small), each file alone in a
# folder named after it, dots as dashes (one photo to decode per run, as above).
"$top/tests/tools/make-hostile.sh" --small "$smoke/hostile-set" >/dev/null ||
  fail "could not make the hostile photo set"
while IFS=$'\t' read -r name _; do
  mkdir -p "$smoke/fixtures/hostile/${name//./-}"
  cp "$smoke/hostile-set/$name" "$smoke/fixtures/hostile/${name//./-}/$name"
done < "$smoke/hostile-set/MANIFEST.txt"
# Wine reads its drive list when its server starts: the link goes in before that.
ln -sfn "$smoke/fixtures" "$WINEPREFIX/dosdevices/e:"

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
export CORVANE_EXE; CORVANE_EXE=$(winpath "$exe")
export CORVANE_REFERENCE_EXE; CORVANE_REFERENCE_EXE=$(winpath "$reference")
export CORVANE_E2E_SHOTS; CORVANE_E2E_SHOTS=$(winpath "$smoke")
# Emulated starts take seconds: every wait of the driver may be eight times as long (a passing
# run waits no longer for it).
export CORVANE_E2E_PATIENCE=8
export CORVANE_WINE=$loader64 loader32 driver smoke top started
log=$smoke/driver.log

inner() {
  set -u
  wineserver -p >/dev/null 2>&1
  # One throw-away process, whose background services then hold no pipe of ours.
  timeout 120 "$CORVANE_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Wine's own 32-bit cmd.exe first: when the emulation cannot run that, nothing else is tried.
  timeout 300 "$loader32" cmd /c echo emulated-ok </dev/null >"$smoke/probe.log" 2>&1 || true
  if ! grep -q emulated-ok "$smoke/probe.log"; then
    wineserver -k 2>/dev/null || true
    return 3
  fi
  echo "release smoke: the emulated 32-bit Wine runs ($(($(date +%s) - started)) s since the start)"
  timeout 600 "$top/scripts/wine-test.sh" "$driver" --gtest_color=no </dev/null 2>&1 |
    tr -d '\r' | tee "$smoke/driver.log"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    # Does the emulation still run Wine's own 32-bit programs?
    timeout 300 "$loader32" cmd /c echo emulated-ok </dev/null >"$smoke/probe.log" 2>&1 || true
  fi
  wineserver -k 2>/dev/null || true
  return $rc
}
rc=0
# xvfb-run is a POSIX sh script, which drops exported bash functions: the function travels as text.
timeout -k 30 1200 xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f inner); inner" || rc=$?
seconds=$(($(date +%s) - started))
if [ -f "$smoke/release-window.bmp" ]; then
  bmptopnm "$smoke/release-window.bmp" 2>/dev/null | pnmtopng > "$smoke/release-window.png" 2>/dev/null &&
    rm -f "$smoke/release-window.bmp"
fi
# The release's thumbnail of the sideways photo stands upright.
if [ "$rc" -eq 0 ]; then
  thumb=$photos/Corvane.thumbs/00/turned.jpg.jpg  # its subfolder: ThumbnailBucket("turned.jpg")
  if [ -f "$thumb" ] && jpegtopnm "$thumb" 2>/dev/null | "$top/tests/tools/red-above-blue.py" 133 200; then
    say "the release's thumbnail of the sideways photo stands upright"
  else
    say "the release's thumbnail of the sideways photo is missing or not upright"
    rc=1
  fi
fi
if [ "$rc" -eq 0 ]; then
  say "the i686 release passed under the emulated 32-bit Wine (${seconds} s)"
  exit 0
fi
# Name the cause. qemu reports a memory fault of the emulated program as an illegal
# instruction, and a loader it cannot start as a failed mapping or an uncaught signal.
if ! grep -q emulated-ok "$smoke/probe.log" 2>/dev/null; then
  sed 's/^/  /' "$smoke/probe.log" >&2 2>/dev/null || true
  fail "the emulated 32-bit Wine (qemu-i386-static with $loader32) does not run even Wine's own" \
       "32-bit cmd.exe: the fault lies in the emulation, not in corvane.exe (exit $rc, ${seconds} s)"
fi
if grep -qiE 'qemu|illegal instruction|uncaught target signal' "$log"; then
  fail "the emulation reported an error while corvane.exe ran (see above); the emulation runs" \
       "Wine's own 32-bit programs, so corvane.exe may have caused it (exit $rc, ${seconds} s)"
fi
fail "the i686 release failed its checks under the emulated 32-bit Wine (exit $rc, ${seconds} s)"
