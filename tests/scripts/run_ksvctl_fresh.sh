#!/usr/bin/env bash
# scripts/run on a build without a demo kernel store: ksvctl's own commands get the demo store
# made first, as every program does (activity is audited at once), and ksvctl create still makes
# the store itself.  Usage: run_ksvctl_fresh.sh BUILD_DIR (the Windows build, holding bin/)
set -euo pipefail
win=$(cd "${1:?the Windows build directory}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
fresh=$(mktemp -d "${TMPDIR:-/tmp}/run-fresh.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
# A build directory of its own (its bin/ is the real one), so the demo store is new.
ln -s "$win" "$fresh/win"
unset KSVROOT
export SUITE_BUILD=$fresh
fail() { echo "run_ksvctl_fresh: $*" >&2; exit 1; }

out=$("$root/scripts/run" ksvctl activity "$root/logview/tests/ui/activity.txt" 2>"$fresh/err") ||
  fail "ksvctl activity failed: $(cat "$fresh/err")"
[ -f "$fresh/demo-ksv/store.ksv" ] || fail "no demo store was made in $fresh/demo-ksv"
grep -q "making the demo kernel store" "$fresh/err" || fail "run did not say it made the store"
case "$out" in
  *" events audited to "*) ;;
  *) fail "expected the events audited, got: $out" ;;
esac
# The store is kept: a second command uses it without making it again.
"$root/scripts/run" ksvctl lock >/dev/null 2>"$fresh/err" || fail "ksvctl lock failed"
if grep -q "making the demo" "$fresh/err"; then fail "the demo store was made twice"; fi

# ksvctl create makes the store itself (no demo store first, so create is not refused).
rm -rf "$fresh/demo-ksv"
out=$("$root/scripts/run" ksvctl create --demo 2>"$fresh/err") ||
  fail "ksvctl create --demo failed: $(cat "$fresh/err")"
case "$out" in
  "created demo store in "*) ;;
  *) fail "expected the store created, got: $out" ;;
esac
echo "run_ksvctl_fresh: ok"
