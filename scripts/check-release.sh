#!/usr/bin/env bash
# Checks the 32-bit release build: it needs no DLL beyond Windows' own and imports only functions
# that Windows XP's system DLLs export (res/xp-imports.txt, one "dll!Function" a line), and the
# release package holds what it should.
# Usage: check-release.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
exe=$build/corvane.exe
[ -f "$exe" ] || { echo "missing $exe" >&2; exit 1; }

actual=$(mktemp); allowed=$(mktemp)
trap 'rm -f "$actual" "$allowed"' EXIT
# objdump -p lists, per DLL, lines "<hint-rva> <ordinal> <name>" under "DLL Name:".
i686-w64-mingw32-objdump -p "$exe" | awk '
  /^\tDLL Name: / { dll = tolower($3); next }
  /^$/ { if (dll != "" && listing) { dll = ""; listing = 0 } next }
  /Hint\/Ord/ { listing = 1; next }
  dll != "" && listing && NF >= 3 { print dll "!" $3 }' | sort -u > "$actual"
grep -v -e '^#' -e '^$' "$root/res/xp-imports.txt" |
  awk -F'!' '{ print tolower($1) "!" $2 }' | sort -u > "$allowed"
extra=$(comm -23 "$actual" "$allowed")
if [ -n "$extra" ]; then
  echo "corvane.exe imports functions outside the Windows XP list (res/xp-imports.txt):" >&2
  echo "$extra" >&2
  exit 1
fi
[ -s "$actual" ] || { echo "could not read the imports of $exe" >&2; exit 1; }
echo "corvane.exe (i686): $(wc -l < "$actual") imports from $(cut -d'!' -f1 "$actual" | sort -u | tr '\n' ' ')- all on the Windows XP list"

zip=$build/corvane-2.9.47-win32.zip
[ -f "$zip" ] || { echo "missing $zip" >&2; exit 1; }
listing=$(cmake -E tar tf "$zip")
for f in corvane.exe Corvane.hlp ReadMe.txt; do
  grep -q "/$f\$" <<< "$listing" || { echo "$zip lacks $f" >&2; exit 1; }
done
echo "release package: $zip"
