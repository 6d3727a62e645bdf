#!/usr/bin/env bash
# Transaction files into File Rules' edit box under Wine: one insertion of 20,000 lines against
# WM_SETTEXT and the old line-by-line insertion, and the refusal of a 10 MB file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
win=$SUITE_BUILD/bench-win
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" --target text_insert_bench -j 8 >/dev/null
source "$root/scripts/lib/wine-env.sh"
suite_wine_prefix >/dev/null 2>&1
suite_display
suite_wineserver_start >/dev/null 2>&1
wine "$win/bin/text_insert_bench.exe"
suite_display_end
