#!/usr/bin/env bash
# Builds the Windows x86_64 benchmark, makes folders of 40,000 and 100,000 image files, and runs
# it under wine64 in a virtual X server: the listing, a type box toggle, Display and the real
# window, each against a bare Win32 baseline on the same folder.
# Usage: bench-wine.sh [BUILD_DIR] [--reps N] [--no-window] [--program]
#        (default BUILD_DIR: build/bench-win64; --program also starts the real corvane.exe on
#        each folder and reports its peak working set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"

bench_build corvane_wine_bench corvane

# Image files of a few sizes and dates, in no particular order, with some entries that are not
# listed (other types, a hidden image, a folder named like an image). Made once.
data=$build/bench-data
python3 - "$data" 40000 100000 <<'EOF'
import os, sys
base = sys.argv[1]
exts = ["gif", "jpg", "png", "GIF", "JPG", "Png"]
for n in map(int, sys.argv[2:]):
    folder = os.path.join(base, "images%d" % n)
    done = os.path.join(folder, ".complete")
    if os.path.exists(done):
        continue
    os.makedirs(folder, exist_ok=True)
    for i in range(n):
        key = (i * 2654435761) & 0xFFFFFFFF
        path = os.path.join(folder, "Photo %08x_%d.%s" % (key, i, exts[i % len(exts)]))
        with open(path, "wb") as f:
            if i % 7:
                f.truncate(1000 + key % 5000000)
        t = 946684800 + key % 700000000  # 2000 to 2022
        os.utime(path, (t, t))
    for other in ["notes.txt", "thumbs.db", ".hidden.gif"]:
        open(os.path.join(folder, other), "wb").close()
    os.makedirs(os.path.join(folder, "sub.gif"), exist_ok=True)
    open(done, "wb").close()
EOF

bench_prefix "$data"

# xvfb-run runs through /bin/sh, which drops exported shell functions: pass the steps as text.
inner='set -e -o pipefail
wineserver -p
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
rc=0
/usr/lib/wine/wine64 "$0" "$@" "B:\images40000" "B:\images100000" | tr -d "\r" || rc=$?
wineserver -k || true
exit $rc'
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$inner" "$build/corvane_wine_bench.exe" "$@"
