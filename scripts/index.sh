#!/usr/bin/env bash
# The batch mode from Linux: builds the 64-bit Windows program as run.sh does, when needed, and
# runs corvane.exe /index with the switches and folders given, under wine64 in run.sh's prefix.
# No window is opened, so no X server is needed. Folders are Linux paths as typed (absolute or
# relative) or Windows paths; the switches are the program's own (corvane /index /?). The
# program's lines go to standard output with Linux line ends; the stages, and a last line with
# the exit code, to standard error. Its exit code is the program's.
# Usage: index.sh [/s] [/thumbs] [/t gif,jpg,png] [/h PIXELS] [/w PIXELS] FOLDER...
#        e.g. index.sh /s /thumbs ~/Pictures; index.sh /? (or --help) for the program's usage
set -euo pipefail
stage_fd=2
source "$(dirname "$0")/run-common.sh"

# A word the program reads as one of its switches stays one, even where a Linux path of that
# name exists (/s, say); the word after /t, /h or /w is that switch's value. Any other word is
# a folder: a path that exists on Linux, or one written with a slash, is a Linux path. Another
# word that begins with a slash (/x), and a lone slash, go to the program as they are, which
# tells that it knows no such switch.
args=(/index)
value_next=""
for word in "$@"; do
  if [ -n "$value_next" ]; then
    args+=("$word")
    value_next=""
    continue
  fi
  # What a Linux user types for the usage.
  if [ "$word" = --help ]; then
    args+=("/?")
    continue
  fi
  # A lone slash stays the program's bad switch: with /s it would be the whole Linux tree.
  if [ "$word" = / ]; then
    args+=("$word")
    continue
  fi
  if [[ $word == /* && $word != //* ]]; then
    name=${word#/}
    name=${name%%:*}
    case "${name,,}" in
      index) continue ;;  # index.sh is the batch mode already
      s | thumbs | '?') args+=("$word"); continue ;;
      t | h | w)
        args+=("$word")
        [[ $word == *:* ]] || value_next=1
        continue ;;
    esac
    if [ ! -e "$word" ] && [[ ${word:1} != */* ]]; then
      args+=("$word")
      continue
    fi
  fi
  args+=("$(wine_path "$word")")
done

corvane_build
corvane_prefix

# The program ends its lines with CR LF, on both of its outputs. Ctrl+C is for the program,
# which then names the folder it stopped at: the filters ignore it, so that those last lines
# still get through.
strip() { trap '' INT; exec sed -u 's/\r$//'; }
# The first Wine process of a session starts Wine's background services, which keep its
# standard handles: a throw-away one gives them none of ours, or the filters would wait for
# them to end, seconds after the program.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
set +e
# Standard error goes through a filter of its own; with pipefail each pipeline's status is the
# program's (sed ends well).
{ "$wine" "$build/corvane.exe" "${args[@]}" 2>&1 1>&3 3>&- | strip >&2 3>&-; } 3>&1 | strip
rc=$?
set -e
case $rc in
  0) meaning="all well" ;;
  1) meaning="a folder was skipped" ;;
  2) meaning="a bad command line" ;;
  3) meaning="interrupted" ;;
  *) meaning="" ;;
esac
echo "== corvane /index ended with exit code $rc${meaning:+ ($meaning)}" >&2
exit "$rc"
