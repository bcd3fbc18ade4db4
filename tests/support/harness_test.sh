#!/usr/bin/env bash
# The shell tests' harness itself: a process that ignores TERM is still stopped and reaped, a
# poll gives up in its time with the command's last status, and a failed case or an abort
# ends a script with status 1 while passes end it with 0.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/harness.sh"
WORK=$(mktemp -d /tmp/harness-test.XXXXXX)
CHILD=
trap 'stop_pid "$CHILD"; rm -rf "$WORK"' EXIT

# stop_pid: a process that ignores TERM is killed within the grace, and nothing is left.
# It says when it ignores TERM: until then it is still this shell's fork, with this EXIT trap.
bash -c 'trap "" TERM; touch "$1"; while :; do sleep 0.1; done' ignoring "$WORK/ignoring" &
CHILD=$!
wait_until 5 test -e "$WORK/ignoring" || abort "the process that ignores TERM did not start"
started=$SECONDS
stop_pid "$CHILD"
check "a process ignoring TERM is stopped" eval "! kill -0 $CHILD 2>/dev/null"
check "within the grace of a few seconds" test $((SECONDS - started)) -le 6
CHILD=
check "stop_pid with no id does nothing" stop_pid ""
check "stop_pid of a process already gone does nothing" stop_pid 999999999

# child_running: a child until it ends, and never a process that is not this shell's, which
# is what a reaped child's id may belong to next.
sleep 30 &
CHILD=$!
check "a child that runs is running" child_running "$CHILD"
stop_pid "$CHILD"
check "once it has ended, it is not" eval "! child_running $CHILD"
CHILD=
check "a live process that is not this shell's child is not taken for it" \
    eval "kill -0 $PPID && ! child_running $PPID"
check "nor is an id no process has" eval "! child_running 999999999"
check "nor an empty id" eval "! child_running ''"

# wait_until: true at once, true later, never true.
check "a condition already true" wait_until 1 true
touch_later() { (sleep 0.5 && touch "$WORK/flag") & }
touch_later
check "a condition that becomes true" wait_until 5 test -e "$WORK/flag"
started=$SECONDS
if wait_until 1 false; then fail "a condition never true gives up"; else pass "a condition never true gives up"; fi
check "and gives up in about its time" test $((SECONDS - started)) -le 3

# Reporting, in a script of its own so that its exit status can be seen.
run_script() { # BODY: prints the exit status, the output in $WORK/out and $WORK/err
    local status=0
    HARNESS_NAME=probe bash -c "set -euo pipefail; source '$HERE/harness.sh'; $1" \
        >"$WORK/out" 2>"$WORK/err" || status=$?
    echo "$status"
}
check "passes end with 0" test "$(run_script 'pass one; check two true; finish')" = 0
check "and say so" grep -qx 'ok   probe: one' "$WORK/out"
check "a failed case ends with 1" test "$(run_script 'fail one; pass two; finish')" = 1
check "after the other cases ran" grep -qx 'ok   probe: two' "$WORK/out"
check "naming the count" grep -q 'probe: 1 of 2 checks failed' "$WORK/err"
check "a failed check is a failed case" test "$(run_script 'check one false; finish')" = 1
check "an abort ends at once with 1" test "$(run_script 'abort gone; pass never')" = 1
check "with its reason on stderr" grep -qx 'FAIL probe: gone' "$WORK/err"
check "and nothing after it" test ! -s "$WORK/out"
finish
