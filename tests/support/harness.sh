# shellcheck shell=bash
# What every shell test shares, sourced by the X11, Wayland, Wine, INDI, Alpaca, serving and
# packaging scripts and by scripts/xvfb-session.sh: stopping a process by its id, bounded
# polls, and cases reported one line each. Defines functions and counters only; the script
# sets its own shell options and traps.
#
#   stop_pid PID                    TERM, up to 3 s to end, then KILL; reaps it
#   wait_until SECONDS COMMAND...   polls every 0.1 s; the command's last status
#   pass / fail WHAT                one case: "ok   NAME: WHAT" or "FAIL NAME: WHAT", counted
#   check WHAT COMMAND...           one case from a command's exit status
#   abort WHAT                      "FAIL NAME: WHAT" on stderr and exit 1: what follows
#                                   would only fail for the same reason
#   finish                          exit 1 when any case failed, else a summary line
#
# NAME is HARNESS_NAME when set before sourcing, else the script's file name without .sh.

[ -n "${HARNESS_SOURCED:-}" ] && return 0
HARNESS_SOURCED=1

HARNESS_NAME=${HARNESS_NAME:-$(basename "$0" .sh)}
FAILED=0
CHECKED=0

stop_pid() {
    local pid=${1:-} i
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 30; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

wait_until() {
    local tenths=$(($1 * 10)) i
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

pass() {
    CHECKED=$((CHECKED + 1))
    echo "ok   $HARNESS_NAME: $*"
}

fail() {
    CHECKED=$((CHECKED + 1))
    FAILED=$((FAILED + 1))
    echo "FAIL $HARNESS_NAME: $*"
}

check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

abort() {
    echo "FAIL $HARNESS_NAME: $*" >&2
    exit 1
}

finish() {
    if [ "$FAILED" -ne 0 ]; then
        echo "$HARNESS_NAME: $FAILED of $CHECKED checks failed" >&2
        exit 1
    fi
    echo "$HARNESS_NAME: all $CHECKED checks passed"
}
