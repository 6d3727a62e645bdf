# Kill sweeps of one write (sourced by the kill tests; tests/kill/README.md):
#
#   kill_sweep DIR TARGET OLD MAXK VICTIM -- COMMAND...
#
# COMMAND writes TARGET (in DIR) over the old content in the file OLD. A first, whole run gives
# the new content. Then for k = 1, 2, 3, ... each run starts from OLD in TARGET and is killed
# (VICTIM: the program's name as its command line has it, "-" for COMMAND itself) at its k-th
# file event in DIR, until a run ends before its k-th event. After every kill TARGET must be
# byte for byte OLD or the whole new content; after the last, whole run it must be the new
# content and no temporary ("*.~wr") may be left in DIR, whatever earlier kills left there.
# Fails (exit 1) with what it found, or when a run is still killed at k = MAXK.
# KILL_AT_EVENT names the tool (the host build's kill_at_event). With KILL_HOLD set to a
# directory, the program's write steps wait there (the caller exports SUITE_WRITE_HOLD, the same
# directory as the program spells it) and each kill falls at the first step after its event.
# With KILL_SWEEP_RESET set, that command runs before every run, so that each run starts from
# the same input (a program whose input its own run changes, as auditact's audit log).
# With KILL_SWEEP_JUDGE set, the new content differs from run to run (a new key): that command,
# given "whole" (after a whole run) or "killed" (after a kill that left TARGET not OLD), says
# whether what the run left is the new content, in place of the comparison with the first run's.

kill_sweep_is_new() {
  if [ -n "${KILL_SWEEP_JUDGE:-}" ]; then
    eval "$KILL_SWEEP_JUDGE $1" >/dev/null
  else
    cmp -s "$target" "$new"
  fi
}

kill_sweep() {
  local dir=$1 target=$2 old=$3 maxk=$4 victim=$5
  shift 6
  local new="$dir/../whole.new" k rc out kills=0 olds=0 news=0
  local vict=()
  [ "$victim" = "-" ] || vict=(--victim "$victim")
  [ -z "${KILL_HOLD:-}" ] || vict+=(--hold "$KILL_HOLD")
  [ -z "${KILL_SWEEP_RESET:-}" ] || eval "$KILL_SWEEP_RESET"
  cp "$old" "$target"
  rc=0
  out=$("$KILL_AT_EVENT" --dir "$dir" --at 1000000 "${vict[@]}" -- "$@") || rc=$?
  if [ "$rc" -ne 10 ] && [ "$rc" -ne 11 ]; then
    echo "kill_sweep: the whole run did not end by itself (status $rc): $out" >&2
    return 1
  fi
  if ! grep -qx 'exit 0' <<<"$out"; then
    echo "kill_sweep: the whole run failed: $out" >&2
    return 1
  fi
  cp "$target" "$new"
  if cmp -s "$new" "$old"; then
    echo "kill_sweep: the whole run left the old content; nothing was written" >&2
    return 1
  fi
  if ! kill_sweep_is_new whole; then
    echo "kill_sweep: the whole run did not leave the new content" >&2
    return 1
  fi
  for ((k = 1; k <= maxk; ++k)); do
    [ -z "${KILL_SWEEP_RESET:-}" ] || eval "$KILL_SWEEP_RESET"
    cp "$old" "$target"
    rc=0
    out=$("$KILL_AT_EVENT" --dir "$dir" --at "$k" "${vict[@]}" -- "$@") || rc=$?
    if [ "$rc" -eq 10 ]; then
      if ! kill_sweep_is_new whole; then
        echo "kill_sweep: a whole run at k=$k left $(stat -c %s "$target" 2>/dev/null || echo no) bytes, not the new content" >&2
        return 1
      fi
      local left
      left=$(find "$dir" -maxdepth 1 -name '*.~wr*' | head -n 5)
      if [ -n "$left" ]; then
        echo "kill_sweep: temporaries left after the whole run: $left" >&2
        return 1
      fi
      echo "kill_sweep: $kills kills (old file $olds times, new file $news times); run $k was whole ($out)"
      return 0
    fi
    if [ "$rc" -eq 11 ]; then  # ended before the kill came: whole, and the sweep goes on
      if ! kill_sweep_is_new whole; then
        echo "kill_sweep: a run that ended at k=$k left $(stat -c %s "$target" 2>/dev/null || echo no) bytes, not the new content" >&2
        return 1
      fi
      continue
    fi
    if [ "$rc" -ne 0 ]; then
      echo "kill_sweep: kill_at_event failed at k=$k (status $rc): $out" >&2
      return 1
    fi
    kills=$((kills + 1))
    if cmp -s "$target" "$old"; then
      olds=$((olds + 1))
    elif kill_sweep_is_new killed; then
      news=$((news + 1))
    else
      echo "kill_sweep: killed at event $k, $target is neither the old file nor the new one ($(stat -c %s "$target" 2>/dev/null || echo no) bytes; old $(stat -c %s "$old"), new $(stat -c %s "$new"))" >&2
      return 1
    fi
  done
  echo "kill_sweep: still killed at k=$maxk; no run ended by itself" >&2
  return 1
}
