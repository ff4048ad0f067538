#!/usr/bin/env bash
# Makes the hostile photo set into OUTDIR: one file per kind of damaged or decoder-hostile photo
# (a GIF of 2,000 full frames, a PNG whose zTXt chunk inflates to 500 MiB, a progressive JPEG of
# 704 scans, a JPEG with over 256 KiB of metadata before its frame header, one with a stray
# byte between two segments, JPEG, PNG and GIF files cut short, a progressive JPEG cut before
# its second scan, interlaced PNGs of 100 MP (one a file of 33 KiB), a 16-bit PNG of 100 MP, a
# GIF whose frame reaches past its screen) and a few normal photos beside them, with
# MANIFEST.txt naming each file and what it is. The files are made by tests/tools/make_hostile.py, the same bytes every time.
#   --full   the sizes above (the default);
#   --small  each file shrunk only as far as today's build still fails on it (fewer frames, a
#            smaller text chunk, fewer scans of a smaller picture, smaller photos), for quick
#            runs; the sizes of both sets are at the top of make_hostile.py.
# Both sets also hold JPEGs with an ICC profile split over 2 and 3 APP2 segments, a PNG panorama
# of 200000x500 and a progressive JPEG of 100 MP (300 MB of coefficients).
# bench/win32/hostile/run.sh measures what the program does with each file.
# Usage: make-hostile.sh [--full|--small] OUTDIR [NAME...]  (NAME: make only those files)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size=full
case ${1:-} in
  --full) shift ;;
  --small) size=small; shift ;;
  -*) echo "make-hostile: unknown option $1" >&2; exit 2 ;;
esac
if [ $# -lt 1 ]; then
  echo "usage: make-hostile.sh [--full|--small] OUTDIR [NAME...]" >&2
  exit 2
fi
# The system's Python: "python3" on the PATH may be another one, without numpy or PIL.
py=/usr/bin/python3
missing=()
$py -c 'import numpy' 2>/dev/null || missing+=(python3-numpy)
$py -c 'import PIL' 2>/dev/null || missing+=(python3-pil)
command -v jpegtran >/dev/null || missing+=(libjpeg-turbo-progs)
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-hostile: missing ${missing[*]} (scripts/install-deps.sh installs them)" >&2
  exit 1
fi
exec $py "$here/make_hostile.py" "$size" "$@"
