#!/usr/bin/env bash
# scripts/fuzz replays its kept inputs under a limit of CPU time, not of the wall clock: an input
# that a loaded machine makes take longer than the limit passes, and one that works without end
# is still told as a hang. The load is made here: the replay shares one CPU with three programs
# that only spin, so it gets about a quarter of it.
set -euo pipefail
cd "$(dirname "$0")/../.."
kept=$(mktemp -d)
hogs=()
cleanup() {
  [ ${#hogs[@]} -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true
  rm -rf "$kept"
}
trap cleanup EXIT
mkdir -p "$kept/spin"
# Builds the targets, with nothing to replay yet.
FEE_FUZZ_REGRESSIONS="$kept" scripts/fuzz 0 fuzz_spin >/dev/null

# The first CPU this process may run on.
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
for _ in 1 2 3; do
  taskset -c "$cpu" bash -c 'while :; do :; done' &
  hogs+=($!)
done
limit=5
failures=0

# Three seconds of CPU: some twelve by the wall clock at a quarter of a CPU, past the limit.
printf 3 >"$kept/spin/three-seconds-of-work"
if ! log=$(FEE_FUZZ_REGRESSIONS="$kept" FEE_FUZZ_REPLAY_CPU=$limit taskset -c "$cpu" \
             scripts/fuzz 0 fuzz_spin 2>&1); then
  echo "a unit slowed by the load was told as a failure:"; echo "$log"; failures=$((failures + 1))
fi
took=$(echo "$log" | sed -n 's/^replayed .*three-seconds-of-work in \([0-9]*\) s.*/\1/p')
echo "three seconds of CPU took ${took:-?} s by the wall clock"
if [ -z "$took" ] || [ "$took" -le "$limit" ]; then
  echo "the replay was not slowed past the limit: the test proves nothing"; failures=$((failures + 1))
fi

# Work without end: a hang, found by the CPU limit.
rm "$kept/spin/three-seconds-of-work"
printf forever >"$kept/spin/forever"
if log=$(FEE_FUZZ_REGRESSIONS="$kept" FEE_FUZZ_REPLAY_CPU=$limit taskset -c "$cpu" \
           scripts/fuzz 0 fuzz_spin 2>&1); then
  echo "a unit working without end passed:"; echo "$log"; failures=$((failures + 1))
elif ! echo "$log" | grep -q "HANG: .*forever worked past $limit s of CPU time"; then
  echo "a unit working without end was not told as a hang:"; echo "$log"
  failures=$((failures + 1))
fi

echo "$((2 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
