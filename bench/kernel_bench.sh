#!/usr/bin/env bash
# Benchmark of the kernel stand-in under Wine: 10,000 GetFileLabel plus KsvFileQuery calls on a
# store that labels 10,000 files, and 1,000 rule-set writes (arguments: FILES LOOKUPS WRITES).
# Builds a release tree under $SUITE_BUILD/bench-win and uses its own Wine prefix there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
win=$SUITE_BUILD/bench-win
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" --target kernel_bench -j 8 >/dev/null
source "$root/scripts/lib/wine-env.sh"
suite_wine_prefix >/dev/null 2>&1
suite_wineserver_start >/dev/null 2>&1
wine "$win/bin/kernel_bench.exe" "$@"
