#!/usr/bin/env bash
# The Windows test launcher may turn a failed run into a pass only when the program reported
# passing tests and the host loader aborted afterwards. A stand-in loader prints the report
# and exits with the code each case gives.
set -u
launcher=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-test.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/fake-wine" <<'FAKE'
#!/usr/bin/env bash
printf '%b' "$FAKE_OUTPUT"
exit "$FAKE_RC"
FAKE
chmod +x "$work/fake-wine"

passed='[==========] 1 test from 1 test suite ran.\r\n[  PASSED  ] 1 test.\r\n'
failed='[  PASSED  ] 2 tests.\r\n[  FAILED  ] 1 test, listed below:\r\n[  FAILED  ] A.B\r\n'
abort="Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!\n"
status=0
check() {  # check NAME OUTPUT RC EXPECTED_RC
  local got
  FAKE_OUTPUT=$2 FAKE_RC=$3 CORVANE_WINE="$work/fake-wine" "$launcher" test.exe >"$work/out" 2>&1
  got=$?
  if [ "$got" -ne "$4" ]; then
    echo "FAIL $1: exit $got, expected $4"; cat "$work/out"; status=1
  elif ! grep -qF "$(printf '%b' "$2" | head -n1)" "$work/out"; then
    echo "FAIL $1: the program's output was not passed on"; status=1
  else
    echo "ok   $1"
  fi
}
check "a passing run"                         "$passed"          0   0
check "failing tests"                         "$failed"          1   1
check "failing tests and a loader abort"      "$failed$abort"    134 134
check "passing tests, then a loader abort"    "$passed$abort"    134 0
check "passing tests, then another crash"     "$passed"          134 134
check "a loader abort before any report"      "$abort"           127 127

# A start that printed nothing is tried once more: a second start that passes is a pass, and a
# second silent failure keeps its code.
cat > "$work/flaky-wine" <<'FLAKY'
#!/usr/bin/env bash
count=$(( $(cat "$STARTS" 2>/dev/null || echo 0) + 1 ))
echo "$count" > "$STARTS"
[ "$count" -ge "$GOOD_FROM" ] || exit 53
printf '%b' "$FAKE_OUTPUT"
FLAKY
chmod +x "$work/flaky-wine"
starts() {  # starts NAME GOOD_FROM EXPECTED_RC EXPECTED_STARTS
  rm -f "$work/starts"
  STARTS="$work/starts" GOOD_FROM=$2 FAKE_OUTPUT=$passed CORVANE_WINE="$work/flaky-wine" \
    "$launcher" test.exe >"$work/out" 2>&1
  local got=$? n
  n=$(cat "$work/starts")
  if [ "$got" -ne "$3" ] || [ "$n" -ne "$4" ]; then
    echo "FAIL $1: exit $got after $n starts, expected $3 after $4"; cat "$work/out"; status=1
  else
    echo "ok   $1"
  fi
}
starts "a silent failed start, then a good one" 2 0  2
starts "two silent failed starts"               9 53 2
starts "a good first start"                     1 0  1
exit $status
