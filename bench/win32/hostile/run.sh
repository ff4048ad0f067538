#!/usr/bin/env bash
# The hostile photo benchmark: what "corvane /index /thumbs" does with each file of the hostile
# set (tests/tools/make-hostile.sh), the file alone in a folder of its own on drive B:, the
# Windows x86_64 build under wine64, one run at a time and each with a time limit. Per file:
#   - the program's wall time and its peak working set, both from peak-run.exe (tests/tools),
#     which starts the program and reads its PeakWorkingSetSize every 10 ms while it runs;
#   - the VmHWM of the program's Linux process and its processor time, read from /proc every
#     20 ms beside it: under Wine the peak working set is that VmHWM (a short run may end
#     between two readings, then the VmHWM column is a little lower); the processor time
#     varies less than the wall time on a machine that others share;
#   - the outcome: the program's line for the folder, whether Corvane.thumbs\*\NAME.jpg was
#     made, and whether the name went into Corvane.thumbs\failed.txt.
# It ends with one markdown table; the same rows go to hostile-SET/results.tsv in the build
# folder, each run's figures to hostile-SET/logs. The set is made there (hostile-SET/files),
# again only where it has changed.
# Usage: run.sh [BUILD_DIR] [--full|--small] [--limit SECONDS] [--runs N] [NAME...]
#        (default BUILD_DIR: build/bench-win64; the full set; a limit of 180 s a file, after
#        which the program is ended; 1 run of each file, N runs give median times; NAME: only
#        those files of the set)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/bench-common.sh"
bench_build_dir "$@"
set -- "${bench_args[@]}"
size=full limit=180 runs=1 only=()
while [ $# -gt 0 ]; do
  case $1 in
    --full) size=full; shift ;;
    --small) size=small; shift ;;
    --limit) limit=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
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

# sample TAG OUT: the program's Linux process, the corvane.exe that carries TAG in its
# environment (other people's may run beside it), read every 20 ms while it lives: its VmHWM
# (KiB) and the processor time it has used (clock ticks, user and system), written to OUT.
sample() {
  local tag=$1 out=$2 pid="" p key value rest hwm="" stat fields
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
      [ "$key" = VmHWM: ] && hwm=$value
    done < "/proc/$pid/status" 2>/dev/null || true
    # The fields after the name in parentheses: utime and stime are the 12th and 13th.
    read -r stat < "/proc/$pid/stat" 2>/dev/null || true
    read -r -a fields <<< "${stat##*) }"
    [ -n "$hwm" ] && [ ${#fields[@]} -gt 13 ] && echo "$hwm $((fields[11] + fields[12]))" > "$out"
    sleep 0.02
  done
}

ticks=$(getconf CLK_TCK)
logs=$data/logs
rm -rf "$logs"
mkdir -p "$logs"
# measure NAME RUN: one run of the program on the file's folder, made afresh; appends a line
# to logs/NAME.runs: wall ms, peak working set bytes, VmHWM KiB, processor ticks, outcome, the
# program's line for the folder.
measure() {
  local name=$1 run=$2 dir=${1//./_} folder log tag sampler report peak ms timed_out line
  local thumb=no failed=no outcome vm="?" cpu="?"
  # A folder of its own, named after the file (with dots, names of the same photo in several
  # types would be alike).
  folder=$drive/$dir
  rm -rf "$folder"
  mkdir -p "$folder"
  ln "$files/$name" "$folder/" 2>/dev/null || cp "$files/$name" "$folder/"
  log=$logs/$name.$run.log
  tag="hostile-$$-$run-$dir"
  sample "$tag" "$logs/$name.$run.sample" &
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
  if [ -s "$logs/$name.$run.sample" ]; then read -r vm cpu < "$logs/$name.$run.sample"; fi
  for f in "$folder"/Corvane.thumbs/*/"$name.jpg"; do [ -f "$f" ] && thumb=yes; done
  [ -f "$folder/Corvane.thumbs/failed.txt" ] &&
    tr -d '\r' < "$folder/Corvane.thumbs/failed.txt" | grep -qF "$name" && failed=yes
  if [ -z "$report" ]; then
    ms="" peak="" outcome="no report from peak-run (see $log)"
  elif [ "$timed_out" = 1 ]; then
    outcome="**ended at the $limit s limit**"
  elif [ $thumb = yes ]; then
    outcome="thumbnail made"
  elif [ $failed = yes ]; then
    outcome="not decoded, in failed.txt"
  else
    outcome="no thumbnail, not in failed.txt"
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$ms" "$peak" "$vm" "$cpu" "$outcome" "$line" \
    >> "$logs/$name.runs"
  echo "$name, run $run: ${ms:-?} ms, peak $(awk -v b="${peak:-0}" 'BEGIN { printf "%.0f", b / 1048576 }')" \
       "MiB, VmHWM $(awk -v k="$vm" 'BEGIN { printf k == "?" ? "?" : "%.0f", k / 1024 }') MiB," \
       "$outcome; ${line:-no line}"
}

echo "== corvane /index /thumbs on each file alone, limit $limit s, $runs run(s) each"
for ((run = 1; run <= runs; run++)); do
  for name in "${names[@]}"; do measure "$name" $run; done
done

# The table: the median wall and processor time of the runs, the largest peak, and the
# outcome (every outcome seen, when the runs differ).
# median FILE COLUMN SCALE, largest FILE COLUMN SCALE: of the numbers in that column of the
# runs, divided by SCALE; "?" when there are none.
median() {
  cut -f"$2" "$1" | grep -E '^[0-9]+$' | sort -n | awk -v scale="$3" '{ v[NR] = $1 }
    END { if (!NR) { print "?"; exit }
          printf "%.1f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / scale }'
}
largest() {
  cut -f"$2" "$1" | grep -E '^[0-9]+$' | sort -n | tail -1 |
    awk -v scale="$3" '{ printf "%.0f", $1 / scale } END { if (!NR) print "?" }'
}
results=$data/results.tsv
printf 'file\tbytes\twall_s\tcpu_s\tpeak_working_set_mib\tvmhwm_mib\toutcome\tline\n' > "$results"
table=()
for name in "${names[@]}"; do
  runs_file=$logs/$name.runs
  bytes=$(stat -c %s "$files/$name")
  size_text=$(awk -v b="$bytes" 'BEGIN { if (b >= 1048576) printf "%.1f MiB", b / 1048576;
                                         else printf "%.0f KiB", b / 1024 }')
  wall=$(median "$runs_file" 1 1000) cpu=$(median "$runs_file" 4 "$ticks")
  peak=$(largest "$runs_file" 2 1048576) vm=$(largest "$runs_file" 3 1024)
  outcome=$(cut -f5 "$runs_file" | awk '!seen[$0]++' | paste -sd/ | sed 's#/# / #g')
  line=$(cut -f6 "$runs_file" | awk '!seen[$0]++' | paste -sd'|')
  counts=$(sed -nE 's/^Wrote [^(]*\((.*)\)$/\1/p' <<< "$line")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$bytes" "$wall" "$cpu" "$peak" "$vm" \
    "$outcome" "$line" >> "$results"
  table+=("| $name | $size_text | $wall | $cpu | $peak | $vm | $outcome | ${counts:-${line:-none}} |")
done

echo
echo "The $size hostile set: corvane /index /thumbs under wine64, each file alone in its folder" \
     "($runs run(s): median times, largest peak):"
echo
echo "| file | size | wall s | CPU s | peak working set MiB | VmHWM MiB | outcome | the program's counts |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
