#!/usr/bin/env bash
# Benchmark of the Audit Manager's browser core on a generated accounting file of 1,400,000 rows
# (about 200 MB; or $1 rows), each figure beside its yardstick in one run, runs alternating,
# medians of five:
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

ms() { # wall-clock ms of a command
  python3 -c "import sys,time,subprocess;s=time.perf_counter();subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);print(round((time.perf_counter()-s)*1000,1))" "$@"
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
own() { # the program's own figure (first number it prints), in ms
  "$@" | awk '{print $1}'
}

source "$root/scripts/lib/wine-env.sh"
export WINEPREFIX=$out/wineprefix
suite_wine_prefix
suite_wineserver_start || true
wfile=$(winepath -w "$file" 2>/dev/null)
wwork=$(winepath -w "$work" 2>/dev/null)

wc_t=() idx_t=() idx_own=() widx_own=()
awk_t=() q_t=() q_own=() wq_own=()
for i in 1 2 3 4 5; do
  wc_t+=("$(ms wc -l "$file")")
  idx_t+=("$(ms "$host/bin/view_bench" index "$file" "$work")")
  idx_own+=("$(own "$host/bin/view_bench" index "$file" "$work")")
  widx_own+=("$(own wine "$win/bin/view_bench.exe" index "$wfile" "$wwork")")
done
for i in 1 2 3 4 5; do
  awk_t+=("$(ms mawk -F'"' '$2 == "USER07" {n++} END {print n}' "$file")")
  q_own+=("$(own "$host/bin/view_bench" qualify "$file" "$work" USER07)")
  wq_own+=("$(own wine "$win/bin/view_bench.exe" qualify "$wfile" "$wwork" USER07)")
done
echo "indexing:       wc -l $(median "${wc_t[@]}") ms | index native $(median "${idx_own[@]}") ms (whole process $(median "${idx_t[@]}") ms) | index under Wine $(median "${widx_own[@]}") ms"
echo "qualifying:     mawk $(median "${awk_t[@]}") ms | qualify native $(median "${q_own[@]}") ms | under Wine $(median "${wq_own[@]}") ms"
echo "  kept rows:    mawk $(mawk -F'"' '$2 == "USER07" {n++} END {print n}' "$file") | $("$host/bin/view_bench" qualify "$file" "$work" USER07 | cut -d' ' -f3-)"
echo "page-down:      native $("$host/bin/view_bench" page "$file" "$work" 500)"
echo "                Wine   $(wine "$win/bin/view_bench.exe" page "$wfile" "$wwork" 500)"
