#!/usr/bin/env bash
# The hostile photo benchmark: what "corvane /index /thumbs" does with each file of the hostile
# set (tests/tools/make-hostile.sh), the file alone in a folder of its own on drive B:, the
# Windows x86_64 build under wine64, one run at a time and each with a time limit. Per file:
#   - the program's wall time and its peak working set, both from peak-run.exe (tests/tools),
#     which starts the program and reads its PeakWorkingSetSize every 10 ms while it runs;
#   - the VmHWM of the program's Linux process, read from /proc every 20 ms beside it: under
#     Wine the two are the same figure, and the table shows both so that it can be seen;
#   - the outcome: the program's line for the folder, whether Corvane.thumbs\NAME.jpg was
#     made, and whether the name went into Corvane.thumbs\failed.txt.
# It ends with one markdown table; the same rows go to hostile-SET/results.tsv in the build
# folder. The set is made there (hostile-SET/files), again only where it has changed.
# Usage: run.sh [BUILD_DIR] [--full|--small] [--limit SECONDS] [NAME...]
#        (default BUILD_DIR: build/bench-win64; the full set; a limit of 180 s a file, after
#        which the program is ended; NAME: only those files of the set)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
size=full limit=180 only=()
while [ $# -gt 0 ]; do
  case $1 in
    --full) size=full; shift ;;
    --small) size=small; shift ;;
    --limit) limit=$2; shift 2 ;;
    -*) echo "hostile: unknown option $1" >&2; exit 2 ;;
    *) only+=("$1"); shift ;;
  esac
done

bench_build corvane peak-run >/dev/null
data=$build/hostile-$size
files=$data/files
echo "== the $size hostile set"
"$root/tests/tools/make-hostile.sh" "--$size" "$files"
mapfile -t names < <(cut -f1 "$files/MANIFEST.txt")
[ ${#only[@]} -eq 0 ] || names=("${only[@]}")
for name in "${names[@]}"; do
  [ -f "$files/$name" ] || { echo "hostile: no $name in $files" >&2; exit 2; }
done

drive=$data/drive
rm -rf "$drive"
mkdir -p "$drive"
bench_prefix "$drive"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
timeout 120 /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
peak_run=$(windows "$build/tests/peak-run.exe")
corvane=$(windows "$build/corvane.exe")

# hwm TAG OUT: the VmHWM (KiB) of the program's Linux process, the corvane.exe that carries
# TAG in its environment (other people's may run beside it), into OUT every 20 ms while it
# lives.
hwm() {
  local tag=$1 out=$2 pid="" p key value rest
  while [ -z "$pid" ]; do
    for p in $(pgrep -x corvane.exe || true); do
      if tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "CORVANE_PEAK_TAG=$tag"; then
        pid=$p
        break
      fi
    done
    [ -n "$pid" ] || sleep 0.02
  done
  while [ -r "/proc/$pid/status" ]; do
    while read -r key value rest; do
      [ "$key" = VmHWM: ] && echo "$value" > "$out"
    done < "/proc/$pid/status" 2>/dev/null || true
    sleep 0.02
  done
}

mib() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1048576 }'; }
logs=$data/logs
rm -rf "$logs"
mkdir -p "$logs"
results=$data/results.tsv
printf 'file\tbytes\tseconds\tpeak_working_set_mib\tvmhwm_mib\tthumbnail\tfailed_txt\tline\n' \
  > "$results"
table=()
echo "== corvane /index /thumbs on each file alone, limit $limit s"
for name in "${names[@]}"; do
  # A folder of its own, named after the file (dots would make names of the same photo in
  # several types alike).
  dir=${name//./_}
  folder=$drive/$dir
  rm -rf "$folder"
  mkdir -p "$folder"
  ln "$files/$name" "$folder/" 2>/dev/null || cp "$files/$name" "$folder/"
  bytes=$(stat -c %s "$files/$name")
  log=$logs/$name.log
  tag="hostile-$$-$dir"
  rm -f "$logs/$name.hwm"
  hwm "$tag" "$logs/$name.hwm" &
  sampler=$!
  CORVANE_PEAK_TAG=$tag timeout -k 10 $((limit + 60)) /usr/lib/wine/wine64 "$peak_run" \
    --timeout-ms $((limit * 1000)) -- "$corvane" /index /thumbs "B:\\$dir" \
    </dev/null > "$log" 2>&1 || true
  # The sampler ends with the process; one that never found it (the program did not start) is
  # ended here.
  for _ in $(seq 50); do kill -0 $sampler 2>/dev/null || break; sleep 0.1; done
  kill $sampler 2>/dev/null || true
  wait $sampler 2>/dev/null || true

  report=$(tr -d '\r' < "$log" | grep -E '^peak_working_set_bytes=' | tail -1 || true)
  peak=$(sed -nE 's/.*peak_working_set_bytes=([0-9]+).*/\1/p' <<< "$report")
  ms=$(sed -nE 's/.* ms=([0-9]+).*/\1/p' <<< "$report")
  timed_out=$(sed -nE 's/.*timed_out=([01]).*/\1/p' <<< "$report")
  line=$(tr -d '\r' < "$log" | grep -E '^(Wrote|Skipped|No images|Interrupted) ' | head -1 || true)
  vm=$([ -s "$logs/$name.hwm" ] && awk '{ printf "%.0f", $1 / 1024 }' "$logs/$name.hwm" || echo "?")
  thumb=no
  [ -f "$folder/Corvane.thumbs/$name.jpg" ] && thumb=yes
  failed=no
  [ -f "$folder/Corvane.thumbs/failed.txt" ] &&
    tr -d '\r' < "$folder/Corvane.thumbs/failed.txt" | grep -qF "$name" && failed=yes
  if [ -z "$report" ]; then
    seconds="?" peak_mib="?" outcome="no report from peak-run (see $log)"
  else
    seconds=$(awk -v m="$ms" 'BEGIN { printf "%.1f", m / 1000 }')
    peak_mib=$(mib "$peak")
    if [ "$timed_out" = 1 ]; then
      outcome="**ended at the $limit s limit**"
    elif [ "$thumb" = yes ]; then
      outcome="thumbnail made"
    elif [ "$failed" = yes ]; then
      outcome="not decoded, in failed.txt"
    else
      outcome="no thumbnail, not in failed.txt"
    fi
  fi
  echo "$name: $seconds s, peak $peak_mib MiB (VmHWM $vm MiB), $outcome; ${line:-no line}"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$bytes" "$seconds" "$peak_mib" "$vm" \
    "$thumb" "$failed" "$line" >> "$results"
  size_text=$(awk -v b="$bytes" 'BEGIN { if (b >= 1048576) printf "%.1f MiB", b / 1048576;
                                         else printf "%.0f KiB", b / 1024 }')
  counts=$(sed -nE 's/^Wrote [^(]*\((.*)\)$/\1/p' <<< "$line")
  table+=("| $name | $size_text | $seconds | $peak_mib | $vm | $outcome | ${counts:-${line:-none}} |")
done

echo
echo "The $size hostile set, corvane /index /thumbs under wine64, each file alone:"
echo
echo "| file | size | wall s | peak working set MiB | VmHWM MiB | outcome | the program's counts |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
