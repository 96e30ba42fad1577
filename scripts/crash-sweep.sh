#!/usr/bin/env bash
# The whole crash sweeps (tests/app/CrashSweepTest.cpp): the README's launcher session made to
# fail at every sampled change of its files (VX_CRASH_SWEEP=all; "every" for every change there
# is), restored on a healthy disk and played to its end, each sweep in parallel parts. The
# sweeps (all but held-power-cut by default):
#   kill       SIGKILL before or after every rename, link, unlink, truncate, sync and creation,
#              every change of the files a restore reads but the log, a spread of the writes;
#   power-cut  the same kills but links, unlinks and truncates, and the kill also undoes what
#              no sync made durable (bytes since a file's last sync, names since a folder's);
#   full-disk  from every change on, every write and creation fails with ENOSPC, and the server
#              is killed a moment later;
#   io-error   every rename and sync fails once with EIO, and the server is killed a moment
#              later;
#   outlived   every sync of the log fails once with EIO, and the server goes on by itself;
#   held-power-cut  the backup copy of the payment questionnaire fails once with EIO at the
#              start, the server holds and goes on, and the power is cut before or after a
#              change of the public goods game (with "all": every one of them).
# Needs the test build (./test.sh, or build/test built by hand). Prints each point's outcome and,
# per sweep, how many points passed and were reached. The sessions run in VX_SWEEP_DIR (default
# build/test); a run that waits VX_TEST_PATIENCE_S seconds (default 40) for nothing fails.
# VX_SWEEP_SPREAD=m runs every m-th point of each sweep only, spread over the whole session.
#   scripts/crash-sweep.sh [all|every] [parts] [sweep ...]
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-all}"
parts="${2:-4}"
shift $(( $# > 2 ? 2 : $# ))
sweeps=("$@")
[ ${#sweeps[@]} -gt 0 ] || sweeps=(kill power-cut full-disk io-error outlived)
program="$PWD/build/test/vx_app_tests"
[ -x "$program" ] || { echo "build the tests first (./test.sh)"; exit 2; }
dir="${VX_SWEEP_DIR:-build/test}"
mkdir -p "$dir"
declare -A filters=(
  [kill]='CrashSweep.AKillAtAnyChange*'
  [power-cut]='CrashSweep.APowerCut*'
  [full-disk]='CrashSweep.AFullDisk*'
  [io-error]='CrashSweep.AnIoError*'
  [outlived]='CrashSweep.AServerThatOutlives*'
  [held-power-cut]='CrashSweep.APowerCutAfterAHold*'
)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The changes of one counting run: every part of every sweep takes its points from it.
changes="$logs/changes.txt"
(cd "$dir" && VX_CRASH_SWEEP=count VX_CRASH_SWEEP_LOG="$changes" \
   "$program" --gtest_filter='CrashSweep.AKillAtAnyChange*' > "$logs/count.txt" 2>&1) ||
  { cat "$logs/count.txt"; exit 1; }
grep -E 'changes counted' "$logs/count.txt"
# The held sweep counts the changes of a session that held at its start.
held_changes="$logs/held-changes.txt"
for sweep in "${sweeps[@]}"; do
  [ "$sweep" = held-power-cut ] || continue
  (cd "$dir" && VX_CRASH_SWEEP=count VX_CRASH_SWEEP_LOG="$held_changes" \
     "$program" --gtest_filter='CrashSweep.APowerCutAfterAHold*' > "$logs/held-count.txt" 2>&1) ||
    { cat "$logs/held-count.txt"; exit 1; }
  grep -E 'changes counted' "$logs/held-count.txt"
done
spread="${VX_SWEEP_SPREAD:-1}"
failed=0
for sweep in "${sweeps[@]}"; do
  filter="${filters[$sweep]:-}"
  [ -n "$filter" ] || { echo "no such sweep: $sweep"; exit 2; }
  for ((k = 0; k < parts; k++)); do
    counted="$changes"
    [ "$sweep" = held-power-cut ] && counted="$held_changes"
    (cd "$dir" && VX_CRASH_SWEEP="$mode" VX_CRASH_SWEEP_SHARD="$((k * spread))/$((parts * spread))" \
       VX_CRASH_SWEEP_CHANGES="$counted" VX_TEST_PATIENCE_S="${VX_TEST_PATIENCE_S:-40}" \
       "$program" --gtest_filter="$filter" > "$logs/$sweep-$k.txt" 2>&1) &
  done
  wait || true
  cat "$logs/$sweep"-*.txt | grep -E ' point .*: ' | sort
  total=$(cat "$logs/$sweep"-*.txt | grep -cE ' point .*: ' || true)
  passed=$(cat "$logs/$sweep"-*.txt | grep -cE ' point .*pays as without the fault' || true)
  unreached=$(cat "$logs/$sweep"-*.txt | grep -cE ' point .*: not reached,' || true)
  echo "$sweep sweep ($mode): $passed of $total points passed, $((total - unreached)) reached"
  [ "$passed" = "$total" ] || failed=1
done
exit $failed
