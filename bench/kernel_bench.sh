#!/usr/bin/env bash
# Benchmark of the kernel stand-in under Wine (arguments: FILES LOOKUPS WRITES, defaults 10000
# 10000 1000): first labels, look-ups (in the labelling process, then in a new one), KsvPresent,
# rule-set writes and label writes beside their yardstick, a native durable atomic commit of the
# same bytes (bench/commit_yardstick.cpp), measured in rounds that alternate with the kernel's;
# then look-ups on stores of 1,000, 10,000 and 100,000 labelled files (KSV_BENCH_FLAT to change),
# whose files and label logs are made natively by bench/filekit_bench_labels.
#   --before COMMIT   first runs the benchmark program of COMMIT (its source exported with git
#                     archive and built beside), so that both figures come from one run.
# Builds release trees under $SUITE_BUILD/bench-win and bench-host, with the project's Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
before=
if [ "${1:-}" = "--before" ]; then
  before=$2
  shift 2
fi
files=${1:-10000}
lookups=${2:-10000}
writes=${3:-1000}
flat=${KSV_BENCH_FLAT:-1000,10000,100000}
rounds=5
jobs=${SUITE_JOBS:-8}

# The yardstick is native: built without sanitizers, as every benchmark's host tree is.
source "$root/scripts/lib/bench-build.sh"
win=$bench_win host=$bench_host
bench_build_win kernel_bench
bench_build_host commit_yardstick filekit_bench_labels
source "$root/scripts/lib/wine-env.sh"
suite_wine_prefix >/dev/null 2>&1
suite_wineserver_start >/dev/null 2>&1

if [ -n "$before" ]; then
  old=$SUITE_BUILD/bench-before
  rm -rf "$old/src"
  mkdir -p "$old/src"
  git -C "$root" archive "$before" | tar -x -C "$old/src"
  cmake -S "$old/src" -B "$old/win" -DCMAKE_TOOLCHAIN_FILE="$old/src/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$old/win" --target kernel_bench -j "$jobs" >/dev/null
  echo "== before: $(git -C "$root" log -1 --format='%h %s' "$before" | cut -c1-80)"
  wine "$old/win/bin/kernel_bench.exe" "$files" "$lookups" "$writes"
  echo "== after: $(git -C "$root" log -1 --format='%h' HEAD) and the working tree"
fi

out=$(KSV_BENCH_KEEP=1 wine "$win/bin/kernel_bench.exe" "$files" "$lookups" "$writes")
printf '%s\n' "$out" | grep -v '^store '
store=$(printf '%s\n' "$out" | sed -n 's/^store //p' | tr -d '\r')
unix_store=$(winepath -u "$store" 2>/dev/null | tr -d '\r')
trap 'rm -rf "$unix_store"' EXIT

# Writes beside the yardstick, round after round (the machine's load changes while it runs).
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
r_k=() l_k=() r_y=() l_y=()
for _ in $(seq "$rounds"); do
  w=$(wine "$win/bin/kernel_bench.exe" --writes "$store" "$writes" | tr -d '\r')
  r_k+=("$(sed -n 's/^rules //p' <<<"$w")")
  l_k+=("$(sed -n 's/^labels //p' <<<"$w")")
  rules_file=$(winepath -u "$(sed -n 's/^rules-file //p' <<<"$w")" | tr -d '\r')
  label_file=$(winepath -u "$(sed -n 's/^label-file //p' <<<"$w")" | tr -d '\r')
  r_y+=("$("$host/bin/commit_yardstick" "$rules_file" "$writes")")
  l_y+=("$("$host/bin/commit_yardstick" "$label_file" "$writes")")
done
rk=$(printf '%s\n' "${r_k[@]}" | median); ry=$(printf '%s\n' "${r_y[@]}" | median)
lk=$(printf '%s\n' "${l_k[@]}" | median); ly=$(printf '%s\n' "${l_y[@]}" | median)
echo "writes, median of $rounds rounds of $writes (each round: the kernel's calls, then the yardstick):"
printf '  rule-set write  %8.1f us   yardstick %8.1f us (%d bytes)   ratio %.2f\n' "$rk" "$ry" \
  "$(stat -c %s "$rules_file")" "$(awk -v a="$rk" -v b="$ry" 'BEGIN {print a / b}')"
printf '  label write     %8.1f us   yardstick %8.1f us (%d bytes)   ratio %.2f\n' "$lk" "$ly" \
  "$(stat -c %s "$label_file")" "$(awk -v a="$lk" -v b="$ly" 'BEGIN {print a / b}')"
echo "  rounds: rules ${r_k[*]} / ${r_y[*]}; labels ${l_k[*]} / ${l_y[*]}"

# Look-ups on stores of each size. The files and their label logs are made natively (under
# Wine each new name is searched for in its directory, so 100,000 files would take hours).
if [ -n "$flat" ] && [ "$flat" != none ]; then
  echo "kernel_bench: look-ups on stores of each size, $lookups look-ups"
  for n in ${flat//,/ }; do
    froot=$(wine "$win/bin/kernel_bench.exe" --make-store | sed -n 's/^store //p' | tr -d '\r')
    [ -n "$froot" ] || { echo "kernel_bench: store of $n files not made" >&2; exit 1; }
    ufroot=$(winepath -u "$froot" 2>/dev/null | tr -d '\r')
    python3 -c 'import sys
for i in range(int(sys.argv[2])): open("%s/F%06d.TXT" % (sys.argv[1], i), "wb").close()' \
      "$ufroot/DATA" "$n"
    "$host/bin/filekit_bench_labels" "$froot\\DATA" "$ufroot/DATA" "$ufroot/labels.ksv" >/dev/null
    # The log is kept by path; one look-up, not measured, takes it in as the kernel keeps it.
    wine "$win/bin/kernel_bench.exe" --lookups "$froot" "$n" 1 >/dev/null
    printf '  %7d labelled files:' "$n"
    wine "$win/bin/kernel_bench.exe" --lookups "$froot" "$n" "$lookups"
    rm -rf "$ufroot"
  done
fi
