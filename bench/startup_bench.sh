#!/usr/bin/env bash
# Start-up benchmark under Wine: each program's start to its main window shown and answering
# (bench/startup_bench.cpp), beside a trivial Win32 program (one window, its message loop)
# started the same way under the same Wine server, alternating (A B A B, $BENCH_PAIRS pairs,
# at least 5): medians and the median of the pair ratios. The server is warm (started before,
# and one start of each program first). A demo kernel store, an Xvfb of its own.
#   bench/startup_bench.sh [PROGRAM...]     default ucf filekit logview rlm hub
# Builds its release tree under $SUITE_BUILD/bench-win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
source "$root/scripts/lib/bench-build.sh"
source "$root/bench/lib/pairs.sh"
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(ucf filekit logview rlm hub)
bench_build_win startup_bench ksvctl "${programs[@]}"
win=$bench_win/bin
export WINEPREFIX=$SUITE_BUILD/bench-prefix
source "$root/scripts/lib/wine-env.sh"
source "$root/bench/lib/wine-session.sh"
bench_wine_session startup-bench
export KSVROOT=$(suite_winpath "$tmp/ksv")
wine "$win/ksvctl.exe" create --demo >/dev/null
export SECURITY=$(suite_winpath "$tmp")
cd "$tmp"
start() { bench_own wine "$win/startup_bench.exe" "$(suite_winpath "$win/$1.exe")"; }
trivial() { bench_own wine "$win/startup_bench.exe" "$(suite_winpath "$win/startup_bench.exe")" --window; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "start to main window, ms (yardstick: the trivial program)"
trivial >/dev/null
for p in "${programs[@]}"; do
  start "$p" >/dev/null
  bench_pairs "  $p" "start $p" trivial
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
