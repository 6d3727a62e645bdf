#!/usr/bin/env bash
# scripts/lib/second-run-passes over a ctest log: the tests that failed a run and then passed,
# and no other (a name that holds "Failed" is read by its status, not its name).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cat >"$log" <<'LOG'
  1/6 Test  #1: a.Whole ..........................   Passed    0.10 sec
  2/6 Test  #2: a.Flaky ..........................***Failed    0.10 sec
      Test  #2: a.Flaky ..........................   Passed    0.20 sec
  3/6 Test  #3: a.AFailedReadIsReported ..........   Passed    0.10 sec
  4/6 Test  #4: a.AFailedWriteIsReported .........***Failed    0.10 sec
      Test  #4: a.AFailedWriteIsReported .........   Passed    0.10 sec
  5/6 Test  #5: a.Broken .........................***Failed    0.10 sec
      Test  #5: a.Broken .........................***Failed    0.10 sec
  6/6 Test  #6: a.Slow ...........................***Timeout  10.00 sec
      Test  #6: a.Slow ...........................   Passed    9.00 sec
LOG
got=$("$root/scripts/lib/second-run-passes" "$log" | tr '\n' ' ')
want="a.AFailedWriteIsReported a.Flaky a.Slow "
if [ "$got" != "$want" ]; then
  echo "second-run-passes gave \"$got\", not \"$want\"" >&2
  exit 1
fi
