#!/usr/bin/env bash
# Benchmark of File Tools: the Access Rights view of a directory of N labelled files, filled in by
# the real program under Wine (GetFileLabel and KsvFileQuery for every file, the lines, the
# sort, the list box), beside its yardsticks `ls -l` of the same directory and `getfacl -R` of
# it, each a whole process, alternating in $BENCH_PAIRS rounds (at least 5; medians). The view
# is chosen by its command (3220) with the driver's hook taken off: under Wine a hooked thread
# pays a server round trip for every message it sends, one per line of the list.
#   bench/filekit_bench.sh [N...]          default 10000 100000
# Uses the build in $SUITE_BUILD/win (default build/win; scripts/build first), a Wine prefix of
# its own ($SUITE_BUILD/bench-prefix) and an Xvfb of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
export WINEPREFIX=$SUITE_BUILD/bench-prefix
bin=$SUITE_BUILD/win/bin
source "$root/scripts/lib/wine-env.sh"
source "$root/bench/lib/pairs.sh"
for exe in filekit uidrive ksvctl; do
  [ -f "$bin/$exe.exe" ] || { echo "filekit_bench: $bin/$exe.exe is not built (scripts/build)" >&2; exit 1; }
done
labeller=$SUITE_BUILD/host/bin/filekit_bench_labels
[ -x "$labeller" ] || { echo "filekit_bench: $labeller is not built (scripts/build)" >&2; exit 1; }
source "$root/bench/lib/wine-session.sh"
bench_wine_session filekit-bench

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ms; yardstick 1 ls -l, yardstick 2 getfacl -R, of the same directory"
# The Access Rights view of $dir, filled in by the program: its ms.
view_time() {
  local begin= end= line
  # Each line is timed as it comes (uidrive flushes every line; nothing in between buffers).
  while IFS= read -r line; do
    line=${line%$'\r'}
    echo "$line" >>"$tmp/log"
    case "$line" in
      begin*) begin=$EPOCHREALTIME ;;
      end*) end=$EPOCHREALTIME ;;
    esac
  done < <(wine "$bin/uidrive.exe" run -v "$(suite_winpath "$script")" 2>&1)
  if [ -z "$begin" ] || [ -z "$end" ]; then
    echo "filekit_bench: the run of $n files did not finish" >&2
    exit 1
  fi
  awk -v s="$begin" -v e="$end" 'BEGIN {printf "%.1f\n", (e - s) * 1000}'
}
# The files are on a drive of their own (Y: is the scratch directory), named in upper case: the
# labeller's log names each file by its upper-cased path, which the kernel opens once to take
# the label in, and Wine finds a name of another case only by reading the whole directory (a
# quadratic set-up in a directory of 100,000 files, hours before the first view).
ln -sfn "$tmp" "$WINEPREFIX/dosdevices/y:"
for n in "${counts[@]}"; do
  dir=$tmp/D$n
  windir="Y:\\D$n"
  mkdir -p "$dir"
  (cd "$dir" && seq -f 'F%06g.TXT' 1 "$n" | xargs touch)
  export KSVROOT=$(suite_winpath "$tmp/ksv$n")
  wine "$bin/ksvctl.exe" create --demo >/dev/null
  "$labeller" "$windir" "$dir" "$tmp/ksv$n/labels.ksv" >/dev/null
  script=$tmp/run$n.ui
  cat >"$script" <<UI
win-ini FILEKIT View 3219
cd $windir
start filekit
wait-window "File Tools"
timeout 3600
expect-text-prefix 903 " $((n + 1)) File(s)"
expect-focus 905
unhook
echo begin
command 3220
expect-focus 906
echo end
UI
  echo 'menu "&File" "E&xit"' >>"$script"
  echo 'expect-exit' >>"$script"
  bench_pairs "$n files, Access Rights" view_time 'bench_wall ls -l "$dir"' \
    'bench_wall getfacl -R "$dir"'
  awk -v a="$bench_a" -v n="$n" 'BEGIN {printf "  %.4f ms a file\n", a / n}'
  [ -z "${FILEKIT_BENCH_LOG:-}" ] || cat "$tmp/log" >&2
  rm -rf "$dir" "$tmp/ksv$n"
done
