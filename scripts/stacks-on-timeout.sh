#!/usr/bin/env bash
# Runs a test program (the arguments) and passes on its exit status. When it is still running
# after VX_STACKS_AFTER seconds (default 240), the stacks of all threads of it and of the
# processes it started are written to standard error with gdb, once: a test that hangs says
# where before CTest ends it at its bound. The test build uses it as the launcher of every test
# program when VX_TEST_STACKS=ON (CMakeLists.txt); gdb must be installed.
set -u

"$@" &
test_pid=$!
sleep "${VX_STACKS_AFTER:-240}" &
sleep_pid=$!
# CTest ends a test at its bound: the program goes with this script.
trap 'kill -KILL "$test_pid" "$sleep_pid" 2>/dev/null; exit 1' TERM INT

# The process and every process below it, parents first.
descendants() {
    echo "$1"
    local child
    for child in $(pgrep -P "$1" 2>/dev/null); do
        descendants "$child"
    done
}

finished=
wait -n -p finished "$test_pid" "$sleep_pid"
status=$?
if [ "$finished" != "$test_pid" ]; then
    for pid in $(descendants "$test_pid"); do
        [ -r "/proc/$pid/cmdline" ] || continue
        echo "==== stacks of process $pid: $(tr '\0' ' ' < "/proc/$pid/cmdline")" >&2
        gdb -nx -batch -p "$pid" -ex "set pagination off" -ex "thread apply all bt" \
            </dev/null >&2 2>&1
    done
    wait "$test_pid"
    status=$?
else
    kill "$sleep_pid" 2>/dev/null
fi
exit "$status"
