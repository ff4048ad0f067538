#!/usr/bin/env bash
# Checks that the tracked C++ sources under src/, tests/ and bench/ are laid out as .clang-format
# says, and lists every file that is not, with the number of places in it. Fails on any.
# The configuration is fitted to Debian 12's clang-format (14); another version may lay out a
# few constructs differently. To lay a file out: clang-format -i FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing" >&2; exit 2; }

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                     'bench/*.cpp' 'bench/*.h')
deviating=0
for f in "${files[@]}"; do
  if ! out=$(clang-format --dry-run -Werror "$f" 2>&1); then
    places=$(grep -c 'error: code should be clang-formatted' <<<"$out" || true)
    echo "$f ($places places)"
    deviating=$((deviating + 1))
  fi
done
if [ "$deviating" -gt 0 ]; then
  echo "check-format: $deviating of ${#files[@]} files differ from .clang-format" \
       "($(clang-format --version))" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
