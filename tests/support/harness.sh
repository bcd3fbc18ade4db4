# shellcheck shell=bash
# What every shell test shares, sourced by the X11, Wayland, Wine, INDI, Alpaca, serving and
# packaging scripts and by scripts/xvfb-session.sh: stopping a process by its id, bounded
# polls, and cases reported one line each. Defines functions and counters only; the script
# sets its own shell options and traps.
#
#   stop_pid PID                    TERM, up to 3 s to end, then KILL; reaps it
#   child_running PID               whether this shell's child PID has not ended yet: not a
#                                   zombie, and not some other process given the id since
#   wait_until SECONDS COMMAND...   polls every 0.1 s; the command's last status
#   startup_settled OVERLAY         whether the guide program's start-up is over under an X11
#                                   window manager: it brings the overlay to the front once
#                                   every window is shown, so the overlay is active and on top
#   pass / fail WHAT                one case: "ok   NAME: WHAT" or "FAIL NAME: WHAT", counted
#   check WHAT COMMAND...           one case from a command's exit status
#   abort WHAT                      "FAIL NAME: WHAT" on stderr and exit 1: what follows
#                                   would only fail for the same reason
#   finish                          exit 1 when any case failed, else a summary line
#   test_port                       a random loopback port for a server the test starts
#   describe_unended PID [WINDOW]   on standard error, why a program asked to close may still
#                                   run: the process, its threads' states and kernel waits,
#                                   the active window against WINDOW, whether WINDOW is still
#                                   shown, whether the window manager still runs and its log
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

# Once the shell has reaped its child, the id is free, and with ids handed out again within
# seconds on a busy machine, kill -0 may find another process under it and call it running.
child_running() {
    local stat fields
    [ -n "${1:-}" ] || return 1
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    read -r -a fields <<<"${stat##*) }"
    [ "${fields[0]}" != Z ] && [ "${fields[1]}" = "$$" ]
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

# The program raises and activates its overlay once all its windows are exposed; a window
# activated before that would lose the focus to it, and a key sent meanwhile may go nowhere.
startup_settled() {
    local active top
    active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
    top=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*[ #] *\(0x[0-9a-f]*\)$/\1/p')
    [ -n "$active" ] && [ -n "$top" ] && [ $((active)) -eq $(($1)) ] && [ $((top)) -eq $(($1)) ]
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

# Below the kernel's ephemeral range: a port drawn from inside it can be held at that moment
# by any client's socket on the machine (another test's connection), and the server's bind
# then fails by chance.
test_port() {
    local first_ephemeral=32768
    read -r first_ephemeral _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
    [ "$first_ephemeral" -gt 21000 ] 2>/dev/null || first_ephemeral=32768
    echo $((20000 + RANDOM % (first_ephemeral - 20000)))
}

describe_unended() {
    local pid=$1 window=${2:-} task stat fields wm=${XVFB_SESSION_WM_PID:-} wm_log=${XVFB_SESSION_WM_LOG:-}
    {
        echo "--- the program (pid $pid) after the close ---"
        if { read -r stat <"/proc/$pid/stat"; } 2>/dev/null; then
            read -r -a fields <<<"${stat##*) }"
            echo "process: $(cat "/proc/$pid/comm" 2>/dev/null), state ${fields[0]}, parent ${fields[1]} (this shell $$)"
        fi
        for task in /proc/"$pid"/task/*; do
            [ -r "$task/stat" ] || continue
            echo "thread $(cat "$task/comm" 2>/dev/null): state $(awk '{print $3}' "$task/stat" 2>/dev/null), waiting in $(cat "$task/wchan" 2>/dev/null)"
        done
        echo "active window: $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //')${window:+, closed: $window}"
        [ -n "$window" ] && echo "closed window still shown: $(xwininfo -id "$window" 2>/dev/null | grep -c 'IsViewable')"
        [ -n "$wm" ] && echo "window manager (pid $wm) running: $(kill -0 "$wm" 2>/dev/null && echo yes || echo no)"
        if [ -s "$wm_log" ]; then
            echo "the window manager's log, last lines (XVFB_SESSION_WM_DEBUG=1 for what it did):"
            tail -n 12 "$wm_log"
        fi
    } >&2
}
