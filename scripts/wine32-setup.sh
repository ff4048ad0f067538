#!/usr/bin/env bash
# Prepares a private 32-bit Wine under build/wine32 that runs the i686 release on this 64-bit-only
# kernel: Debian's wine32 loader runs under qemu user-mode emulation (no binfmt registration) and
# shares a 64-bit (WoW64) prefix with wine64. Nothing system-wide changes but the i386 package
# architecture and qemu-user-static: wine32 is only downloaded and unpacked here, because
# installing it would repoint /usr/bin/wine at a loader this kernel cannot start.
# Quick when already done: a stamp records the Wine version the root was made for.
# Usage: wine32-setup.sh [ROOT]    (default build/wine32/root)
# Prints nothing but errors. Loaders: ROOT/usr/lib/wine/wine (32-bit) and ROOT/usr/lib/wine/wine64.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build/wine32/root}
root=$(mkdir -p "$root" && cd "$root" && pwd)
stamp=$root/.corvane-wine32
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
apt() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 -qq "$@"; }

# The 32-bit parts must be the very version of the installed wine64: they share one wineserver.
version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null || true)
[ -n "$version" ] || { echo "wine32-setup: wine64 is not installed (scripts/install-deps.sh)" >&2; exit 1; }
# The stamp names the Wine version and this layout; raise the layout number when the layout changes.
want="$version layout 1"
if [ -x /usr/bin/qemu-i386-static ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

if [ ! -x /usr/bin/qemu-i386-static ]; then
  apt update
  apt install -y --no-install-recommends qemu-user-static >/dev/null
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  apt update
elif ! apt-cache show "wine32:i386=$version" >/dev/null 2>&1; then
  apt update
fi

# Only a folder this script made (it holds the stamp from the start) is ever emptied.
if [ -n "$(ls -A "$root")" ] && [ ! -f "$stamp" ]; then
  echo "wine32-setup: $root is not empty and was not made by this script; not touching it" >&2
  exit 1
fi
rm -rf "$root" && mkdir -p "$root"
echo incomplete > "$stamp"
# Download wine32 and every 32-bit library it needs into a private cache. With an empty status
# file apt resolves as on a machine with nothing installed, so the set is complete whatever
# the host has, and the host's own packages stay untouched.
work=$top/build/wine32/apt
rm -rf "$work" && mkdir -p "$work/archives/partial" "$work/state"
: > "$work/state/status"
$SUDO apt-get -o DPkg::Lock::Timeout=600 -qq -y --download-only --no-install-recommends \
  -o Dir::Cache::archives="$work/archives" -o Dir::State::status="$work/state/status" \
  -o APT::Architecture=amd64 -o APT::Architectures::=amd64 -o APT::Architectures::=i386 \
  install "wine32:i386=$version" >/dev/null
ls "$work"/archives/*_i386.deb >/dev/null 2>&1 ||
  { echo "wine32-setup: apt downloaded no 32-bit package" >&2; exit 1; }
# Only the 32-bit and architecture-free packages belong in the root.
for deb in "$work"/archives/*_i386.deb "$work"/archives/*_all.deb; do
  [ -f "$deb" ] || continue
  dpkg-deb -x "$deb" "$root"
done

# The root's own library cache: without it the emulated gdi32 finds no FreeType and crashes.
mkdir -p "$root/etc"
echo 'include /etc/ld.so.conf.d/*.conf' > "$root/etc/ld.so.conf"
ldconfig -r "$root"

# The loader the rest of the tests call: the 32-bit wine under qemu. A 0x81000000 reserve lets a
# process start in seconds (Wine reserves its address space in small pieces otherwise, about a
# minute a process); smaller reserves cannot map the shared user data. WINELOADERNOEXEC keeps
# the loader from re-executing itself, which would leave the emulator.
lib=$root/usr/lib/wine
[ -f "$lib/wine" ] || { echo "wine32-setup: wine32 brought no $lib/wine" >&2; exit 1; }
mv "$lib/wine" "$lib/wine32.elf"
cat > "$lib/wine" <<EOF
#!/bin/sh
export WINELOADERNOEXEC=1
exec /usr/bin/qemu-i386-static -R 0x81000000 -L "$root" -0 "$lib/wine" "$lib/wine32.elf" "\$@"
EOF
chmod +x "$lib/wine"
# Wine looks for the loader of the other architecture in the folder of its own executable. A copy
# of wine64 (not a link, which Wine would resolve to /usr/lib/wine) lets the 32-bit side start
# 64-bit programs (the shell's recorder) and a 64-bit program started through it (the test
# driver) start 32-bit ones. That copy finds its ntdll.so relative to itself.
cp /usr/lib/wine/wine64 "$lib/wine64"
mkdir -p "$root/usr/lib/x86_64-linux-gnu"
ln -sfn /usr/lib/x86_64-linux-gnu/wine "$root/usr/lib/x86_64-linux-gnu/wine"
rm -rf "$work"
echo "$want" > "$stamp"
