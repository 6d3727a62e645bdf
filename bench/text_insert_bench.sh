#!/usr/bin/env bash
# Transaction files into File Rules' edit box under Wine: one insertion of 20,000 lines against
# WM_SETTEXT and the old line-by-line insertion, and the refusal of a 10 MB file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
source "$root/scripts/lib/bench-build.sh"
win=$bench_win
bench_build_win text_insert_bench
source "$root/scripts/lib/wine-env.sh"
suite_wine_prefix >/dev/null 2>&1
suite_display
suite_wineserver_start >/dev/null 2>&1
wine "$win/bin/text_insert_bench.exe"
suite_display_end
