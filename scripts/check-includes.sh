#!/usr/bin/env bash
# Checks that the modules of src/index (a module: name.h with name.cpp) include each other in a
# line, never in a circle: every `#include "index/..."` of a module's files is an edge to the
# module it names, and tsort fails on any loop, which is then listed. An argument names another
# checkout to check (its tests plant a loop in a copy).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/src/index"
edges=$(for f in *.h *.cpp; do
  from=${f%.*}
  sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"index/\([^"]*\)\.h".*|\1|p' "$f" |
    while read -r to; do
      [ "$to" = "$from" ] || echo "$from $to"
    done
done)
if ! out=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$out" ]; then
  echo "check-includes: the modules of src/index include each other in a circle:" >&2
  sed -n 's/^tsort: \([^ ]*\)$/  \1/p' <<<"$out" >&2
  exit 1
fi
echo "check-includes: $(wc -l <<<"$edges") includes among the modules of src/index, no circle"
