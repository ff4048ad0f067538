#!/usr/bin/env bash
# What each folder costs in Wine server requests and Linux system calls: "corvane /index /s" and
# the listing walk (corvane_walk_listing) on trees of 100 and 300 folders without images, and of
# 20 and 60 folders with one image each; the difference between the two sizes, per 200 folders
# without images and per 40 pages. Counting needs no quiet machine, unlike timing.
# Needs the Windows build with corvane_walk_listing, and strace.
# Usage: bench/win32/batch/count_requests.sh [BUILD_DIR]   (default build/bench-win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build/bench-win64}" && pwd)
work=$build/count-requests
data=$work/data
mkdir -p "$data"
for n in 100 300; do
  [ -d "$data/e$n" ] && continue
  for i in $(seq 1 $n); do
    mkdir -p "$data/e$n/g$((i % 10))/f$i"
    : >"$data/e$n/g$((i % 10))/f$i/index.html"
    : >"$data/e$n/g$((i % 10))/f$i/notes.txt"
  done
done
for n in 20 60; do
  [ -d "$data/i$n" ] && continue
  for i in $(seq 1 $n); do
    mkdir -p "$data/i$n/f$i"
    : >"$data/i$n/f$i/a.png"
    : >"$data/i$n/f$i/index.html"
  done
done

export WINEPREFIX=$work/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
ln -sfn "$data" "$WINEPREFIX/dosdevices/b:"
win=Z:${build//\//\\}
wineserver -k 2>/dev/null || true
sleep 1
# A server of its own that traces every request (-d1) into a log; each run's part is counted.
log=$work/server.log
(wineserver -f -p -d1 2>"$log" &)
trap 'wineserver -k 2>/dev/null || true' EXIT
sleep 1
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
sleep 1

# requests OUT PROGRAM ARGS...: the requests of one run, by name (requests only, not replies)
requests() {
  local out=$1 start
  shift
  start=$(wc -l <"$log")
  /usr/lib/wine/wine64 "$@" >/dev/null 2>&1 || true
  sleep 0.5
  tail -n +$((start + 1)) "$log" | grep -o '^[0-9a-f]*: [a-z_]*( ' | sed 's/^[0-9a-f]*: //; s/( $//' |
    sort | uniq -c | awk '{print $2, $1}' | sort >"$out"
}
# syscalls OUT PROGRAM ARGS...: the Linux system calls of one run and its children, by name
syscalls() {
  local out=$1
  shift
  strace -f -c -o "$out.raw" /usr/lib/wine/wine64 "$@" >/dev/null 2>&1 || true
  awk 'NF >= 5 && $NF != "syscall" && $NF != "total" {print $NF, $4}' "$out.raw" | sort >"$out"
}
# difference SMALL LARGE: the counts that grew, largest first
difference() {
  join -a 2 -e 0 -o 0,1.2,2.2 "$1" "$2" | awk '$3 - $2 > 0 {print "   ", $3 - $2, $1}' | sort -k1,1nr
}
for program in corvane walk; do
  for tree in e100 e300 i20 i60; do
    if [ $program = corvane ]; then
      cmd=("$build/corvane.exe" /index /s "B:\\$tree")
    else
      cmd=("$build/corvane_walk_listing.exe" "B:\\$tree")
    fi
    requests "$work/$program-$tree.requests" "${cmd[@]}"
    syscalls "$work/$program-$tree.syscalls" "${cmd[@]}"
  done
  echo "== $program: server requests per 200 folders without images"
  difference "$work/$program-e100.requests" "$work/$program-e300.requests"
  echo "== $program: server requests per 40 pages"
  difference "$work/$program-i20.requests" "$work/$program-i60.requests"
  echo "== $program: system calls per 200 folders without images (10 or more)"
  difference "$work/$program-e100.syscalls" "$work/$program-e300.syscalls" | awk '$1 >= 10'
done
