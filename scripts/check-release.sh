#!/usr/bin/env bash
# Checks the 32-bit release build: it needs no DLL beyond Windows' own and imports only functions
# that Windows XP's system DLLs export (res/xp-imports.txt, one "dll!Function" a line), whether
# loaded at its start or on first use, and the release package holds what it should.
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
  dll != "" && listing && NF >= 3 { print dll "!" $3 }' > "$actual"
# The functions of DLLs loaded on first use come from delay-import libraries, which the import
# table does not list; the link map names each member taken and the symbol that took it
# ("_imp__CreateWindowExW" or "_CreateWindowExW@48").
map=$build/corvane.map
[ -f "$map" ] || { echo "missing $map" >&2; exit 1; }
awk '
  /^Archive member included/ { members = 1; next }
  /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { members = 0 }
  members && match($0, /^[^ \t]*lib[a-z0-9]+-delay\.a\([a-z0-9]+_delays[0-9]+\.o\)/) {
    member = substr($0, 1, RLENGTH)
    sub(/^.*\//, "", member)
    dll = substr(member, 4, index(member, "-delay") - 4) ".dll"
    rest = substr($0, RSTART + RLENGTH)
    if (rest !~ /\)$/) getline rest
    if (!match(rest, /\([^()]*\)$/)) next
    sym = substr(rest, RSTART + 1, RLENGTH - 2)
    sub(/^_?_imp_/, "", sym); sub(/^_/, "", sym); sub(/@[0-9]+$/, "", sym)
    print dll "!" sym
  }' "$map" >> "$actual"
sort -u -o "$actual" "$actual"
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
