#!/usr/bin/env bash
# Builds the Windows x86_64 program and the batch benchmark, makes a tree of 100 folders of 1,000
# image files each, and times "corvane /index /s" on it under wine64 against a bare Win32 baseline
# (walk, sizes, times, and the same bytes written) in the same run. No X server: the batch mode
# needs none.
# Usage: bench-batch-wine.sh [BUILD_DIR] [--reps N]   (default BUILD_DIR: build/bench-win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench-win64
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" >/dev/null
cmake --build "$build" -j 2 --target corvane corvane_batch_bench

# Folders "Event 001" to "Event 100" under one top folder, each with 1,000 image files of a few
# sizes and dates in no particular order, and a few entries that are not listed. Made once.
data=$build/bench-data
python3 - "$data/tree100x1000" 100 1000 <<'PY'
import os, sys
top, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
done = os.path.join(top, ".complete")
if not os.path.exists(done):
    exts = ["gif", "jpg", "png", "GIF", "JPG", "Png"]
    for d in range(1, folders + 1):
        folder = os.path.join(top, "Event %03d" % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(files):
            key = ((d * files + i) * 2654435761) & 0xFFFFFFFF
            path = os.path.join(folder, "IMG_%08x_%d.%s" % (key, i, exts[i % len(exts)]))
            with open(path, "wb") as f:
                if i % 7:
                    f.truncate(1000 + key % 5000000)
            t = 946684800 + key % 700000000
            os.utime(path, (t, t))
        for other in ["notes.txt", "thumbs.db"]:
            open(os.path.join(folder, other), "wb").close()
    open(done, "wb").close()
PY

export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
# The tree is seen through drive B:. Wine reads its drive list when its server starts: the link
# goes in while none runs.
wineserver -k 2>/dev/null || true
ln -sfn "$data" "$WINEPREFIX/dosdevices/b:"

exe="Z:${build//\//\\}\\corvane.exe"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
/usr/lib/wine/wine64 "$build/corvane_batch_bench.exe" "$@" 'B:\tree100x1000' "$exe" | tr -d '\r'
