#!/usr/bin/env bash
# scripts/index.sh, the batch mode from Linux, over the Windows build that is already there and
# the real corvane.exe under wine64 (no X server): folders typed as Linux paths, absolute or
# relative to where the command is typed, or as Windows paths, switches in any order and case, a
# switch's value that is also the name of a folder there, the program's lines with Linux line
# ends, and its exit code passed on and told in a last line.
# Usage: index_script_test.sh   (run by CTest in the source tree's build/win64, which index.sh uses)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
# run.sh's test keeps this prefix too; CTest runs the two one after the other.
prefix=$root/build/win64/run-script-prefix
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
gif() { ppmmake "$2" 24 16 | ppmquant 16 2>/dev/null | ppmtogif 2>/dev/null >"$1"; }
png() { ppmmake "$2" 24 16 | pnmtopng >"$1"; }
mkdir -p "$work/typed/here" "$work/typed/here/gif" "$work/typed/album/sub" "$work/typed/with space"
gif "$work/typed/album/a.gif" red
png "$work/typed/album/b.png" green
gif "$work/typed/album/sub/c.gif" blue
png "$work/typed/with space/d.png" navy
win() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

status=0
fail() { echo "FAIL $*"; status=1; }
# index NAME ARGS...: one index.sh typed in $work/typed/here, its standard output in
# $work/NAME.out and its standard error in $work/NAME.err; sets rc.
index() {
  local name=$1
  shift
  (cd "$work/typed/here" && WINEPREFIX="$prefix" timeout -k 10 300 "$root/scripts/index.sh" "$@" \
     </dev/null >"$work/$name.out" 2>"$work/$name.err")
  rc=$?
  echo "--- index.sh $* printed:"; cat "$work/$name.out" "$work/$name.err"
  ! grep -q $'\r' "$work/$name.out" "$work/$name.err" || fail "$name: a line ends in CR"
}
expect_last() {  # expect_last NAME LINE: the last line of standard error
  [ "$(tail -n1 "$work/$1.err")" = "$2" ] || fail "$1: last line is not \"$2\""
}

# Switches after, between and before the folders, in capitals, one with its value after a
# colon; "gif" after /t is the value even though a folder of that name is here.
index relative ../album /T gif /THUMBS "../with space" /s /h:120
[ "$rc" -eq 0 ] || fail "relative: exit code $rc"
album=$(win "$work/typed/album")
for line in "Wrote $album\\sub\\Corvane.htm (1 image," "Wrote $album\\Corvane.htm (1 image," \
            "No images in $(win "$work/typed/with space") or below it (*.gif)"; do
  grep -qF "$line" "$work/relative.out" || fail "relative: no line \"$line...\""
done
# /s and /thumbs: the gallery page of the folder links its subfolder's.
grep -q 'NAME="Corvane-Gallery"' "$work/typed/album/Corvane.htm" ||
  fail "relative: /thumbs gave no gallery page"
grep -qi 'href="sub/Corvane.htm"' "$work/typed/album/Corvane.htm" ||
  fail "relative: /s gave the subfolder no tile"
grep -q 'b\.png' "$work/typed/album/Corvane.htm" && fail "relative: /t gif listed a PNG"
[ -e "$work/typed/here/gif/Corvane.htm" ] && fail "relative: the value of /t was taken for a folder"
expect_last relative "== corvane /index ended with exit code 0 (all well)"

# An absolute path, a Windows path, and one that is not there: the run goes on, and its code
# is 1.
index skipped "$work/typed/album/sub" "$(win "$work/typed/with space")" gone
[ "$rc" -eq 1 ] || fail "skipped: exit code $rc, not 1"
for line in "Wrote $(win "$work/typed/album/sub")\\Corvane.htm (1 image)" \
            "Wrote $(win "$work/typed/with space")\\Corvane.htm (1 image)"; do
  grep -qxF "$line" "$work/skipped.out" || fail "skipped: no line \"$line\""
done
grep -qxF "Skipped $(win "$work/typed/here/gone"): no such folder" "$work/skipped.out" ||
  fail "skipped: no line for the folder that is not there"
expect_last skipped "== corvane /index ended with exit code 1 (a folder was skipped)"

# A switch the program does not know: its usage and code 2.
index bad /x ../album
[ "$rc" -eq 2 ] || fail "bad: exit code $rc, not 2"
grep -qxF "Unknown switch /x" "$work/bad.err" || fail "bad: the program's message is not there"
expect_last bad "== corvane /index ended with exit code 2 (a bad command line)"

# --help is the program's /?.
index usage --help
[ "$rc" -eq 0 ] || fail "usage: exit code $rc, not 0"
grep -qF "corvane /index [/s] [/thumbs]" "$work/usage.out" "$work/usage.err" ||
  fail "usage: the program's usage is not there"

[ "$status" -eq 0 ] && echo "ok   index.sh takes Linux paths as typed and the switches in any" \
                            "order, and passes on the program's lines and exit code"
exit $status
