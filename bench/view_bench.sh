#!/usr/bin/env bash
# Benchmark of the Audit Manager's browser core on a generated accounting file of 1,400,000 rows
# (about 200 MB; or $1 rows), each figure beside its yardstick in one run, runs alternating
# (A B A B, $BENCH_PAIRS pairs, at least 5), medians and the median of the pair ratios:
#   - building the line index            vs  wc -l on the same file
#   - one qualification (Primary Name EQ) vs  the same filter in mawk over the same file
#   - a page-down anywhere (40 rows read through the index cache and formatted): median and worst
# natively (release build) and under Wine (view_bench.exe). Builds its own release trees under
# $SUITE_BUILD/bench-host and $SUITE_BUILD/bench-win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${SUITE_BUILD:-$root/build}
rows=${1:-1400000}
source "$root/scripts/lib/bench-build.sh"
source "$root/bench/lib/pairs.sh"
host=$bench_host win=$bench_win
bench_build_host view_bench
bench_build_win view_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/view.cdf
"$host/bin/view_bench" gen "$file" "$rows"
ls -l "$file" | awk '{printf "file: %d bytes, ", $5}'
wc -l <"$file" | awk '{print $1, "lines"}'
cat "$file" >/dev/null  # in the page cache for every run alike

source "$root/scripts/lib/wine-env.sh"
export WINEPREFIX=$out/wineprefix
suite_wine_prefix
suite_wineserver_start || true
wfile=$(winepath -w "$file" 2>/dev/null)
wwork=$(winepath -w "$work" 2>/dev/null)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "indexing (ms; yardstick wc -l):"
bench_pairs "  native, whole process" 'bench_wall "$host/bin/view_bench" index "$file" "$work"' \
  'bench_wall wc -l "$file"'
bench_pairs "  native, its own figure" 'bench_own "$host/bin/view_bench" index "$file" "$work"' \
  'bench_wall wc -l "$file"'
bench_pairs "  Wine, whole process" 'bench_wall wine "$win/bin/view_bench.exe" index "$wfile" "$wwork"' \
  'bench_wall wc -l "$file"'
bench_pairs "  Wine, its own figure" 'bench_own wine "$win/bin/view_bench.exe" index "$wfile" "$wwork"' \
  'bench_wall wc -l "$file"'
echo "qualifying (ms; yardstick the same filter in mawk):"
filter=(mawk -F'"' '$2 == "USER07" {n++} END {print n}' "$file")
bench_pairs "  native" 'bench_own "$host/bin/view_bench" qualify "$file" "$work" USER07' \
  'bench_wall "${filter[@]}"'
bench_pairs "  Wine" 'bench_own wine "$win/bin/view_bench.exe" qualify "$wfile" "$wwork" USER07' \
  'bench_wall "${filter[@]}"'
echo "  kept rows:    mawk $("${filter[@]}") | $("$host/bin/view_bench" qualify "$file" "$work" USER07 | cut -d' ' -f3-)"
echo "page-down:      native $("$host/bin/view_bench" page "$file" "$work" 500)"
echo "                Wine   $(wine "$win/bin/view_bench.exe" page "$wfile" "$wwork" 500)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
