#!/usr/bin/env bash
# Tells whether xdg-open can show a page here: run.sh's Wine prefix hands pages and images to
# Wine's winebrowser, which passes them to xdg-open and does not wait for it, so that when
# xdg-open finds nothing to start no one says so. Prints nothing and exits 0 when a browser is
# there; otherwise prints why not, in a few words, and exits 1.
# It follows xdg-open's own choice outside a desktop session: the program of the desktop file
# named for text/html, then $BROWSER, then the browsers it tries by name; text-mode browsers
# need a terminal, which a page opened from a window does not have.
# Usage: desktop-browser.sh
set -uo pipefail

opener=$(command -v xdg-open) || { echo "there is no xdg-open (Debian's xdg-utils)"; exit 1; }
# Another opener than xdg-utils' script, or a desktop session, whose opener (gio, kde-open,
# exo-open) asks the desktop: trusted.
grep -qs 'xdg-utils' "$opener" || exit 0
[ -n "${XDG_CURRENT_DESKTOP:-}${KDE_FULL_SESSION:-}${GNOME_DESKTOP_SESSION_ID:-}" ] && exit 0
[ -n "${MATE_DESKTOP_SESSION_ID:-}${LXQT_SESSION_CONFIG:-}" ] && exit 0

candidates=()
# The first word of a desktop file's Exec line, past "env" and its settings.
desktop_program() {
  local file=$1 word
  local -a words
  read -r -a words <<<"$(sed -n 's/^Exec=//p' "$file" | head -n1)"
  for word in "${words[@]}"; do
    [ "$word" = env ] && continue
    [[ $word == *=* ]] && continue
    printf '%s\n' "$word"
    return
  done
}
desktop_file=""
entry=$(xdg-mime query default text/html 2>/dev/null)
if [ -n "$entry" ]; then
  IFS=: read -r -a data_dirs <<<"${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  for dir in "${data_dirs[@]}"; do
    if [ -n "$dir" ] && [ -f "$dir/applications/$entry" ]; then
      desktop_file=$dir/applications/$entry
      program=$(desktop_program "$desktop_file")
      [ -n "$program" ] && candidates+=("$program")
      break
    fi
  done
fi
IFS=: read -r -a listed <<<"${BROWSER:-}"
for b in "${listed[@]}"; do
  read -r b _ <<<"$b"
  [ -n "$b" ] && candidates+=("$b")
done
candidates+=(x-www-browser firefox iceweasel seamonkey mozilla epiphany konqueror chromium
             chromium-browser google-chrome)

# Chromium and its kin refuse to run as root unless told not to sandbox: by Debian's
# CHROMIUM_FLAGS, its /etc/chromium.d, the desktop file or a wrapper of the user's.
refuses_root() {
  [ "$(id -u)" -eq 0 ] || return 1
  case "$(basename "$1")" in chromium* | chrome* | google-chrome*) ;; *) return 1 ;; esac
  [[ ${CHROMIUM_FLAGS:-} == *--no-sandbox* ]] && return 1
  ! grep -qs -e '--no-sandbox' /etc/chromium.d/* ${desktop_file:+"$desktop_file"} "$2"
}
refused=""
for name in "${candidates[@]}"; do
  case "$(basename "$name")" in
    xdg-open | www-browser | links2 | elinks | links | lynx | w3m) continue ;;
  esac
  path=$(command -v "$name") || continue
  real=$(readlink -f "$path")
  if refuses_root "$real" "$path"; then
    refused=${refused:-$(basename "$real")}
    continue
  fi
  exit 0
done
if [ -n "$refused" ]; then
  echo "the browser xdg-open would start, $refused, does not run as root"
else
  echo "xdg-open finds no browser to start"
fi
exit 1
