#!/usr/bin/env bash
# scripts/run --screenshot on a program that shows no window (ksvctl, a console program, on a
# store that does not exist): it says so and fails, and leaves no picture.
#   Usage: run_screenshot_no_window.sh BUILD_DIR (the Windows build, holding bin/)
set -euo pipefail
build=$(cd "${1:?the Windows build directory}/.." && pwd)
export SUITE_BUILD=$build
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/run-shot.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export KSVROOT=$tmp/no-store  # scripts/run makes no demo store when one is named
fail() { echo "run_screenshot_no_window: $*" >&2; exit 1; }

rc=0
"$root/scripts/run" --screenshot "$tmp/shot.png" ksvctl dump state >"$tmp/out" 2>"$tmp/err" ||
  rc=$?
[ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc; stderr: $(cat "$tmp/err")"
grep -q "run: ksvctl did not show a window; no screenshot" "$tmp/err" ||
  fail "expected the no-window message; stderr: $(cat "$tmp/err")"
if grep -q "unbound variable" "$tmp/err"; then fail "the script failed: $(cat "$tmp/err")"; fi
[ ! -e "$tmp/shot.png" ] || fail "a screenshot was saved"
echo "run_screenshot_no_window: ok"
