#!/usr/bin/env bash
# scripts/install-deps.sh keeps apt-get's and dpkg's lines out of the way: a first run names
# what it installs in one line and keeps the rest in build/install-deps.log; a failed install
# shows that log and fails. A copy of the script runs in a checkout of its own, with stand-ins
# for dpkg-query (nothing installed), apt-get (hundreds of lines, then the exit code asked for)
# and sudo.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts" "$work/bin"
cp "$(dirname "$0")/../../scripts/install-deps.sh" "$work/checkout/scripts/"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
cat >"$work/bin/apt-get" <<'APT'
#!/bin/sh
[ "$1" = update ] && exit 0
for i in $(seq 1 300); do echo "Unpacking package-$i ..."; done
echo "E: Unable to fetch some archives" >&2
exit "$APT_RC"
APT
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
log=$work/checkout/build/install-deps.log

status=0
fail() { echo "FAIL $*"; status=1; }
install() {  # install APT_RC: sets rc; the output in $work/out and $work/err
  PATH="$work/bin:$PATH" APT_RC=$1 "$work/checkout/scripts/install-deps.sh" \
    </dev/null >"$work/out" 2>"$work/err"
  rc=$?
}

install 0
[ "$rc" -eq 0 ] || fail "install: exit code $rc"
[ "$(grep -c '' "$work/out")" -eq 1 ] && grep -q '^== Installing with apt-get ' "$work/out" ||
  fail "install: not the one line: $(head -n3 "$work/out")"
[ ! -s "$work/err" ] || fail "install: printed on standard error: $(head -n3 "$work/err")"
grep -q '^Unpacking package-300 ' "$log" 2>/dev/null || fail "install: apt-get's lines are not in the log"

install 100
[ "$rc" -ne 0 ] || fail "failed install: exit code 0"
grep -q '^Unpacking package-300 ' "$work/err" && grep -q '^E: Unable to fetch' "$work/err" ||
  fail "failed install: apt-get's lines are not shown"
grep -qF "the install failed (apt-get's output above is kept in $log)" "$work/err" ||
  fail "failed install: no line naming the log"

[ "$status" -eq 0 ] && echo "ok   a first install says one line and logs apt-get; a failed one" \
                            "shows the log"
exit $status
