#!/usr/bin/env bash
# scripts/desktop-browser.sh, which tells run.sh whether xdg-open has a browser to show a page
# in. Each case runs it on a PATH of its own: the system's programs without xdg-open and without
# any browser xdg-open tries by name, with a folder of the case's stand-ins before them, and
# with desktop files and defaults of its own (XDG_* folders).
set -u
script=$(cd "$(dirname "$0")/../../scripts" && pwd)/desktop-browser.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
browsers=" xdg-open x-www-browser firefox iceweasel seamonkey mozilla epiphany konqueror chromium "
browsers+="chromium-browser google-chrome www-browser links2 elinks links lynx w3m "
mkdir -p "$work/system"
for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  for program in "$dir"/*; do
    name=${program##*/}
    [[ $browsers == *" $name "* ]] || [ -e "$work/system/$name" ] ||
      ln -s "$program" "$work/system/$name"
  done
done
stand_in() {  # stand_in CASE NAME: a program that does nothing, in the case's own folder
  mkdir -p "$work/$1/bin"
  printf '#!/bin/sh\nexit 0\n' >"$work/$1/bin/$2"
  chmod +x "$work/$1/bin/$2"
}
default_for_pages() {  # default_for_pages CASE EXEC: a desktop file set for text/html
  mkdir -p "$work/$1/data/applications" "$work/$1/config"
  printf '[Desktop Entry]\nType=Application\nName=Pages\nExec=%s\n' "$2" \
    >"$work/$1/data/applications/pages.desktop"
  printf '[Default Applications]\ntext/html=pages.desktop\n' >"$work/$1/config/mimeapps.list"
}
xdg_utils() { mkdir -p "$work/$1/bin"; ln -s /usr/bin/xdg-open "$work/$1/bin/xdg-open"; }

status=0
# check CASE EXPECTED [VARIABLE=VALUE...]: EXPECTED is "" for a browser found, else the words
# printed.
check() {
  local name=$1 expected=$2 out rc
  shift 2
  mkdir -p "$work/$name/bin" "$work/$name/data" "$work/$name/config"
  out=$(env -u XDG_CURRENT_DESKTOP -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
            -u MATE_DESKTOP_SESSION_ID -u LXQT_SESSION_CONFIG -u BROWSER -u CHROMIUM_FLAGS \
            PATH="$work/$name/bin:$work/system" HOME="$work/$name" \
            XDG_DATA_HOME="$work/$name/data" XDG_DATA_DIRS="$work/$name/data" \
            XDG_CONFIG_HOME="$work/$name/config" XDG_CONFIG_DIRS="$work/$name/config" \
            DISPLAY=:255 "$@" "$script" 2>&1)
  rc=$?
  if [ -z "$expected" ] && { [ "$rc" -ne 0 ] || [ -n "$out" ]; }; then
    echo "FAIL $name: a browser is there, but it said \"$out\" (exit code $rc)"; status=1
  elif [ -n "$expected" ] && { [ "$rc" -ne 1 ] || [ "$out" != "$expected" ]; }; then
    echo "FAIL $name: expected \"$expected\", got \"$out\" (exit code $rc)"; status=1
  else
    echo "ok   $name"
  fi
}

check no-xdg-open "there is no xdg-open (Debian's xdg-utils)"
stand_in opener-of-its-own xdg-open
check opener-of-its-own ""
xdg_utils desktop-session
check desktop-session "" XDG_CURRENT_DESKTOP=GNOME
xdg_utils nothing-behind
check nothing-behind "xdg-open finds no browser to start"
xdg_utils default-for-pages
stand_in default-for-pages viewer
default_for_pages default-for-pages "env GDK_BACKEND=x11 viewer %U"
check default-for-pages ""
xdg_utils default-gone
default_for_pages default-gone "env GDK_BACKEND=x11 no-such-viewer %U"
check default-gone "xdg-open finds no browser to start"
xdg_utils browser-variable
stand_in browser-variable surf
check browser-variable "" BROWSER="lynx:surf %s"
xdg_utils text-browser-only
stand_in text-browser-only lynx
check text-browser-only "xdg-open finds no browser to start" BROWSER=lynx
xdg_utils by-name
stand_in by-name firefox
check by-name ""
# Chromium refuses to run as root without --no-sandbox; another user's runs.
for name in chromium chromium-unsandboxed; do
  xdg_utils "$name"
  stand_in "$name" chromium
done
if [ "$(id -u)" -eq 0 ] && ! grep -qs -e '--no-sandbox' /etc/chromium.d/*; then
  check chromium "the browser xdg-open would start, chromium, does not run as root"
  check chromium-unsandboxed "" CHROMIUM_FLAGS=--no-sandbox
else
  check chromium ""
fi
exit $status
