#!/usr/bin/env bash
# Benchmark of the File Rules engine storing rule text, natively (release build, no
# sanitizers) over the in-memory kernel of the engine's tests: one batch at the batch limit,
# many batches for one owner, 10 to 10,000 owners of 10 lines (the user sorting first and last
# in the roster) and one object with 1,000 to 10,000 users. Prints each time beside the time of
# parsing the same lines alone, and the growth exponent between sizes (1.0 is linear).
# Builds its own release tree under $SUITE_BUILD/bench-host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/bench-build.sh"
host=$bench_host
bench_build_host rules_bench
"$host/bin/rules_bench" "$@"
