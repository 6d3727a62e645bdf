# Paired timing for the benchmark scripts (source it). A figure is timed beside its yardstick
# in the same run, alternating (A B A B ...), so that both see the same load; what is printed
# is the median of each side and the median of the pair ratios.
#   bench_wall CMD...        runs CMD as a whole process, output discarded; prints its ms
#   bench_own CMD...         runs CMD; prints the first number of its output (its own figure)
#   bench_pairs LABEL A B    runs the shell commands A and B (each prints one figure) in
#                            $bench_pairs pairs (default 5), A first, and prints one line:
#                            LABEL  A median | B median | ratio A/B median, then the pairs
#   bench_median N...        the median of its arguments
bench_pairs=${BENCH_PAIRS:-5}
[ "$bench_pairs" -ge 5 ] 2>/dev/null || bench_pairs=5

bench_wall() {
  local s=$EPOCHREALTIME e
  "$@" >/dev/null 2>&1 || true
  e=$EPOCHREALTIME
  awk -v s="$s" -v e="$e" 'BEGIN {printf "%.1f\n", (e - s) * 1000}'
}

bench_own() {
  "$@" 2>/dev/null | tr -d '\r' | awk 'NR == 1 {print $1 + 0}'
}

bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {
    if (NR % 2) print a[(NR + 1) / 2]; else printf "%.4g\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# After a run: bench_a, bench_b and bench_ratio (the measured side, the first yardstick, their
# ratio); with more yardsticks (bench_pairs LABEL A B C ...), each round runs them all in turn
# and the line shows each yardstick's median and ratio.
bench_pairs() {
  local label=$1 a=$2 i j t ta as=() line
  shift 2
  local n=$# ys=("$@") bs=() rs=()
  for ((i = 0; i < bench_pairs; ++i)); do
    ta=$(eval "$a")
    as+=("$ta")
    for ((j = 0; j < n; ++j)); do
      t=$(eval "${ys[j]}")
      bs[j]="${bs[j]:-} $t"
      rs[j]="${rs[j]:-} $(awk -v a="$ta" -v b="$t" 'BEGIN {printf "%.3f\n", (b > 0 ? a / b : 0)}')"
    done
  done
  bench_a=$(bench_median "${as[@]}")
  line=$(printf '%-30s %9s' "$label" "$bench_a")
  for ((j = n - 1; j >= 0; --j)); do
    # shellcheck disable=SC2086
    bench_b=$(bench_median ${bs[j]})
    # shellcheck disable=SC2086
    bench_ratio=$(bench_median ${rs[j]})
    ys[j]=" | yardstick $((j + 1)) $bench_b, ratio $bench_ratio"
  done
  [ -n "$label" ] || return 0
  for ((j = 0; j < n; ++j)); do line+=${ys[j]}; done
  echo "$line   (runs: ${as[*]} /${bs[*]})"
}
