#!/usr/bin/env bash
# Benchmark of the audit conversion: generates a log of 1,000,000 records (or $1), then times
# the native conversion (CDF and DIF), the same conversion under Wine, and auditact.exe under
# Wine over ksv.dll and a demo kernel store (the real path, with the kernel's date and time
# texts), each as a whole process beside its yardstick in the same run, alternating (A B A B,
# $BENCH_PAIRS pairs, at least 5): the job's I/O floor, reading the log once and writing a file
# of the output's size as the conversion writes its file (`cat log >/dev/null; cp out x.~wr`,
# flushed to disk, renamed over x, the directory flushed), and for Wine the start of an empty
# Win32 program.
# Builds its own release trees under $SUITE_BUILD/bench-host and $SUITE_BUILD/bench-win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${SUITE_BUILD:-$root/build}
records=${1:-1000000}
source "$root/scripts/lib/bench-build.sh"
source "$root/bench/lib/pairs.sh"
host=$bench_host win=$bench_win
bench_build_host audit_gen audit_bench
bench_build_win audit_bench auditact ksvctl startup_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/audit.log
"$host/bin/audit_gen" "$log" "$records"
ls -l "$log" | awk '{print "log bytes:", $5}'
"$host/bin/audit_bench" "$log" "/C$work/out.cdf" >/dev/null
"$host/bin/audit_bench" "$log" "/D$work/out.dif" >/dev/null
ls -l "$work/out.cdf" "$work/out.dif" | awk '{print "output bytes:", $5, $9}'
cat "$log" >/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# The floor writes as the conversion does: a temporary beside the target, flushed to disk,
# renamed over the target, the directory flushed.
floor() {
  bench_wall sh -c 'cat "$1" >/dev/null; cp "$2" "$3.~wr"; sync "$3.~wr"; mv -f "$3.~wr" "$3"; sync "${3%/*}"' \
    floor "$log" "$1" "$work/floor.out"
}
bench_pairs "native /C (ms)" 'bench_wall "$host/bin/audit_bench" "$log" "/C$work/out.cdf"' \
  'floor "$work/out.cdf"'
bench_pairs "native /D (ms)" 'bench_wall "$host/bin/audit_bench" "$log" "/D$work/out.dif"' \
  'floor "$work/out.dif"'
source "$root/scripts/lib/wine-env.sh"
export WINEPREFIX=$out/wineprefix
suite_wine_prefix
suite_wineserver_start || true
wlog=$(winepath -w "$log" 2>/dev/null)
wout=$(winepath -w "$work/out-w.cdf" 2>/dev/null)
wdif=$(winepath -w "$work/out-w.dif" 2>/dev/null)
bench_pairs "wine empty program (ms)" 'bench_wall wine "$win/bin/startup_bench.exe" --exit' \
  'bench_wall true'
empty=$bench_a
bench_pairs "wine /C (ms)" 'bench_wall wine "$win/bin/audit_bench.exe" "$wlog" "/C$wout"' \
  'floor "$work/out.cdf"'
bench_pairs "wine /D (ms)" 'bench_wall wine "$win/bin/audit_bench.exe" "$wlog" "/D$wdif"' \
  'floor "$work/out.dif"'
# The demo store names <store>\AUDIT.LOG as the audit log.
export KSVROOT=$work/kv
wine "$win/bin/ksvctl.exe" create --demo >/dev/null
ln -sf "$log" "$KSVROOT/AUDIT.LOG"  # over the demo session's log
bench_pairs "wine auditact /C (ms)" 'bench_wall wine "$win/bin/auditact.exe" "/C$wout"' \
  'floor "$work/out.cdf"'
awk -v a="$bench_a" -v f="$bench_b" -v e="$empty" \
  'BEGIN {printf "  against the floor plus an empty Wine program (%.1f ms): %.2f\n", e, a / (f + e)}'
bench_pairs "wine auditact /D (ms)" 'bench_wall wine "$win/bin/auditact.exe" "/D$wdif"' \
  'floor "$work/out.dif"'
awk -v a="$bench_a" -v f="$bench_b" -v e="$empty" \
  'BEGIN {printf "  against the floor plus an empty Wine program (%.1f ms): %.2f\n", e, a / (f + e)}'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$host/bin/audit_bench" "$log" "/C$work/out.cdf" >/dev/null
wine "$win/bin/audit_bench.exe" "$wlog" "/C$wout" >/dev/null
cmp "$work/out.cdf" "$work/out-w.cdf" && echo "native and Wine outputs are identical"
wact=$(winepath -w "$work/out-a.cdf" 2>/dev/null)
wine "$win/bin/auditact.exe" "/C$wact"
cmp "$work/out.cdf" "$work/out-a.cdf" && echo "auditact over ksv.dll gives the same file"
