#!/usr/bin/env bash
# The real program under valgrind's memcheck on a real X server: started, used a little,
# then ended one of the two ways a person ends it. Any invalid access, and any block lost
# for good (definitely or indirectly) at exit, fails the run; the suppressions name only
# libraries that are not ours.
#
# usage: leaks.sh PROGRAM panel|overlay
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"

CLOSE=${2:?panel or overlay}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v valgrind >/dev/null 2>&1 || abort "valgrind is missing; install the Debian package valgrind"

VALGRIND_LOG=$WORK/memcheck.log
WRAPPER=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
    --suppressions="$HERE/valgrind.supp" --gen-suppressions=all --num-callers=30
    --child-silent-after-fork=yes
    --log-file="$VALGRIND_LOG")

on_failure() {
    [ -f "$VALGRIND_LOG" ] || return 0
    echo "--- memcheck ---" >&2
    grep -v '^==[0-9]*== *$' "$VALGRIND_LOG" | tail -n 80 >&2
}

start_x
start_program 45
# Enough to run every kind of handler once: a colour, the size, a nudge, a speed.
panel_click 152 141 1
panel_click 300 45 1
panel_down 261 131 1
sleep 0.3
xdotool mouseup 1
panel_click 290 159 1
panel_click 176 161 3
sleep 0.5
expect_running "after using the panel under memcheck"
close_and_expect_clean_exit "$CLOSE" 45
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost' "$VALGRIND_LOG" | sed 's/^==[0-9]*== */memcheck: /'
