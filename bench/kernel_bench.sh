#!/usr/bin/env bash
# Benchmark of the kernel stand-in under Wine (arguments: FILES LOOKUPS WRITES, defaults 10000
# 10000 1000): first labels, look-ups (in the labelling process, then in a new one), KsvPresent,
# rule-set writes and label writes beside their yardstick, a Wine program writing the same bytes
# at the same offsets (kernel_bench --yardstick), alternating, with the native pwrite + fsync of
# those bytes (bench/commit_yardstick.cpp) beside them as the floor; then look-ups on stores of
# 1,000, 10,000 and 100,000 labelled files (KSV_BENCH_FLAT to change), whose files and label logs
# are made natively by bench/filekit_bench_labels, each a median over rotations of the file order.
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
jobs=${SUITE_JOBS:-8}

# The yardstick is native: built without sanitizers, as every benchmark's host tree is.
source "$root/scripts/lib/bench-build.sh"
source "$root/bench/lib/pairs.sh"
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

# Writes beside their yardstick, alternating (A B A B, $BENCH_PAIRS pairs): the kernel's calls,
# then a Wine program writing the same bytes at the same offsets (WriteFile + FlushFileBuffers);
# the native floor (pwrite + fsync of the same bytes) is printed beside it.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
w=$(wine "$win/bin/kernel_bench.exe" --writes "$store" 10 | tr -d '\r')
rules_file=$(winepath -u "$(sed -n 's/^rules-file //p' <<<"$w")" | tr -d '\r')
label_file=$(winepath -u "$(sed -n 's/^label-file //p' <<<"$w")" | tr -d '\r')
label_log=$(winepath -u "$(sed -n 's/^label-log //p' <<<"$w")" | tr -d '\r')
wrules=$(winepath -w "$rules_file" | tr -d '\r')
wlabel=$(winepath -w "$label_file" | tr -d '\r')
wlog=$(winepath -w "$label_log" | tr -d '\r')
writes_of() { wine "$win/bin/kernel_bench.exe" --writes "$store" "$writes" | tr -d '\r' | sed -n "s/^$1 //p"; }
echo "writes, us a call, $writes calls a run:"
bench_pairs "  rule-set write" 'writes_of rules' \
  'bench_own wine "$win/bin/kernel_bench.exe" --yardstick rules "$wrules" "$writes"'
rk=$bench_a
bench_pairs "  label write" 'writes_of labels' \
  'bench_own wine "$win/bin/kernel_bench.exe" --yardstick labels "$wlog" "$wlabel" "$writes"'
lk=$bench_a
nr=() nl=()
for ((i = 0; i < bench_pairs; ++i)); do
  nr+=("$("$host/bin/commit_yardstick" rules "$rules_file" "$writes")")
  nl+=("$("$host/bin/commit_yardstick" labels "$label_log" "$label_file" "$writes")")
done
nr=$(bench_median "${nr[@]}") nl=$(bench_median "${nl[@]}")
printf '  native floor, pwrite + fsync of the same bytes: rules %s us (%s bytes a write; kernel %.2fx), labels %s us (%s bytes; kernel %.2fx)\n' \
  "$nr" "$(od -An -tu4 -j8 -N4 "$rules_file" | awk '{print $1 + 24}')" \
  "$(awk -v a="$rk" -v b="$nr" 'BEGIN {print a / b}')" "$nl" "$(stat -c %s "$label_file")" \
  "$(awk -v a="$lk" -v b="$nl" 'BEGIN {print a / b}')"

# Look-ups on stores of each size, each in new processes, the files in several orders
# (rotations); a pair of calls beside two GetFileAttributes of the same files in the same
# process. The files and their label logs are made natively (under Wine each new name is
# searched for in its directory, so 100,000 files would take hours).
if [ -n "$flat" ] && [ "$flat" != none ]; then
  echo "look-ups on stores of each size, $lookups look-ups, us a pair, medians of $bench_pairs rotations:"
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
    first=() second=() attr=() ratio=()
    for ((r = 0; r < bench_pairs; ++r)); do
      read -r _ f s a _ < <(wine "$win/bin/kernel_bench.exe" --lookups "$froot" "$n" "$lookups" "$((r % 5))" | tr -d '\r')
      first+=("$f") second+=("$s") attr+=("$a")
      ratio+=("$(awk -v a="$f" -v b="$a" 'BEGIN {printf "%.3f", a / b}')")
    done
    printf '  %7d files: first pass %s, second pass %s | two GetFileAttributes %s | ratio (first) %s   (first passes %s)\n' \
      "$n" "$(bench_median "${first[@]}")" "$(bench_median "${second[@]}")" \
      "$(bench_median "${attr[@]}")" "$(bench_median "${ratio[@]}")" "${first[*]}"
    rm -rf "$ufroot"
  done
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
