#!/usr/bin/env bash
# Benchmark of the audit conversion: generates a log of 1,000,000 records (or $1), then times
# `wc -l` on it, the native conversion (CDF and DIF), the same conversion under Wine, and
# auditact.exe under Wine over ksv.dll and a demo kernel store (the real path, with the kernel's
# date and time texts).
# Builds its own release trees under $SUITE_BUILD/bench-host and $SUITE_BUILD/bench-win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${SUITE_BUILD:-$root/build}
records=${1:-1000000}
source "$root/scripts/lib/bench-build.sh"
host=$bench_host win=$bench_win
bench_build_host audit_gen audit_bench
bench_build_win audit_bench auditact ksvctl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$host/bin/audit_gen" "$work/audit.log" "$records"
ls -l "$work/audit.log" | awk '{print "log bytes:", $5}'
"$host/bin/audit_bench" "$work/audit.log" "/C$work/out.cdf" >/dev/null
"$host/bin/audit_bench" "$work/audit.log" "/D$work/out.dif" >/dev/null
ls -l "$work/out.cdf" "$work/out.dif" | awk '{print "output bytes:", $5, $9}'
cat "$work/audit.log" >/dev/null
best() { # best of three wall-clock runs of a command, in ms
  local b= t
  for _ in 1 2 3; do
    t=$(python3 -c "import sys,time,subprocess;s=time.perf_counter();subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);print(round((time.perf_counter()-s)*1000,1))" "$@")
    if [ -z "$b" ] || python3 -c "import sys;sys.exit(0 if float('$t')<float('$b') else 1)"; then b=$t; fi
  done
  echo "$b"
}
echo "wc -l:               $(best wc -l "$work/audit.log") ms"
echo "native /C:           $(best "$host/bin/audit_bench" "$work/audit.log" "/C$work/out.cdf") ms"
echo "native /D:           $(best "$host/bin/audit_bench" "$work/audit.log" "/D$work/out.dif") ms"
source "$root/scripts/lib/wine-env.sh"
export WINEPREFIX=$out/wineprefix
suite_wine_prefix
suite_wineserver_start || true
wlog=$(winepath -w "$work/audit.log" 2>/dev/null)
wout=$(winepath -w "$work/out-w.cdf" 2>/dev/null)
wdif=$(winepath -w "$work/out-w.dif" 2>/dev/null)
echo "wine /C:             $(best wine "$win/bin/audit_bench.exe" "$wlog" "/C$wout") ms"
echo "wine /D:             $(best wine "$win/bin/audit_bench.exe" "$wlog" "/D$wdif") ms"
# The demo store names <store>\AUDIT.LOG as the audit log.
export KSVROOT=$work/kv
wine "$win/bin/ksvctl.exe" create --demo >/dev/null
ln -sf "$work/audit.log" "$KSVROOT/AUDIT.LOG"  # over the demo session's log
echo "wine auditact /C:    $(best wine "$win/bin/auditact.exe" "/C$wout") ms"
echo "wine auditact /D:    $(best wine "$win/bin/auditact.exe" "/D$wdif") ms"
"$host/bin/audit_bench" "$work/audit.log" "/C$work/out.cdf"
wine "$win/bin/audit_bench.exe" "$wlog" "/C$wout"
cmp "$work/out.cdf" "$work/out-w.cdf" && echo "native and Wine outputs are identical"
wact=$(winepath -w "$work/out-a.cdf" 2>/dev/null)
wine "$win/bin/auditact.exe" "/C$wact"
cmp "$work/out.cdf" "$work/out-a.cdf" && echo "auditact over ksv.dll gives the same file"
