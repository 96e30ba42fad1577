#!/usr/bin/env bash
# The whole crash sweep: the README's launcher session killed at every sampled change of its
# files (VX_CRASH_SWEEP=all; "every" for every change there is), restored and played to its end,
# in parallel parts. Needs the test build (./test.sh, or build/test built by hand). Prints each
# point's outcome and, at the end, how many points passed.
#   scripts/crash-sweep.sh [all|every] [parts]
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-all}"
parts="${2:-$(nproc)}"
program=build/test/vx_app_tests
[ -x "$program" ] || { echo "build the tests first (./test.sh)"; exit 2; }
logs=$(mktemp -d)
for ((k = 0; k < parts; k++)); do
  (cd build/test && VX_CRASH_SWEEP="$mode" VX_CRASH_SWEEP_SHARD="$k/$parts" \
     ./vx_app_tests --gtest_filter='CrashSweep.*' \
     > "$logs/part$k.txt" 2>&1) &
done
wait || true
cat "$logs"/part*.txt | grep -E '^crash point' | sort
passed=$(cat "$logs"/part*.txt | grep -cE '^crash point .*pays as without the crash' || true)
total=$(cat "$logs"/part*.txt | grep -cE '^crash point' || true)
echo "crash sweep ($mode): $passed of $total points passed"
rm -rf "$logs"
[ "$passed" = "$total" ]
