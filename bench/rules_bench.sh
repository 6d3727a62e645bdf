#!/usr/bin/env bash
# Benchmark of the File Rules engine storing rule text, natively (release build, no
# sanitizers) over the in-memory kernel of the engine's tests: one batch at the batch limit,
# many batches for one owner, 10 to 10,000 owners of 10 lines (the user sorting first and last
# in the roster) and one object with 1,000 to 10,000 users. Prints each time beside the time of
# parsing the same lines alone, and the growth exponent between sizes (1.0 is linear).
# Builds its own release tree under $SUITE_BUILD/bench-host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${SUITE_BUILD:-$root/build}
host=$out/bench-host
cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DSUITE_SANITIZE=OFF >/dev/null
cmake --build "$host" --target rules_bench -j "${SUITE_JOBS:-8}" >/dev/null
"$host/bin/rules_bench" "$@"
