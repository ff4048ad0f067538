#!/usr/bin/env bash
# scripts/check-includes.sh passes the modules of src/index as they are, and fails, naming the
# modules, once a copy has a circle planted: through a header, and through a .cpp alone.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
copy() { rm -rf "$work/checkout"; mkdir -p "$work/checkout/src"; cp -r "$here/src/index" "$work/checkout/src/"; }
check() { "$here/scripts/check-includes.sh" "$work/checkout" >"$work/out" 2>"$work/err"; rc=$?; }

copy
check
[ "$rc" -eq 0 ] || fail "the modules as they are: exit $rc, $(cat "$work/err")"

# The shared data header names the page writer, which includes it.
copy
sed -i 's|#include "platform/platform.h"|#include "index/page_writer.h"\n#include "platform/platform.h"|' \
  "$work/checkout/src/index/page_content.h"
check
[ "$rc" -ne 0 ] || fail "a circle through page_content.h passed"
grep -q '^  page_content$' "$work/err" && grep -q '^  page_writer$' "$work/err" ||
  fail "the circle's modules are not named: $(cat "$work/err")"

# The URL helpers' .cpp uses the gallery writer, whose .cpp uses them.
copy
sed -i '1a #include "index/gallery_page.h"' "$work/checkout/src/index/page_text.cpp"
check
[ "$rc" -ne 0 ] || fail "a circle through page_text.cpp passed"
grep -q '^  page_text$' "$work/err" || fail "page_text is not named: $(cat "$work/err")"

[ "$status" -eq 0 ] && echo "include check: passes the tree, fails both planted circles"
exit "$status"
