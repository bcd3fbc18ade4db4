# Shared by the INDI tests: the real indiserver with the real focuser simulator and the test
# camera, on a free port and its own local socket, with HOME in a temporary folder so that
# the drivers' settings land there and not in the user's. Sourced; the test passes
# sparvel-focus and the camera driver as its two arguments. A failure stops the test at once
# (abort, from tests/support/harness.sh).
# shellcheck shell=bash
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

export SPARVEL_FOCUS=$1 # the tests that source this run it
TEST_CAMERA=$2
CAMERA="Sparvel Mask Simulator"
FOCUSER="Focuser Simulator"
WORK=$(mktemp -d)
SERVER_PID=
PORT=
EXTRA_DRIVERS=() # a test may add drivers of its own before start_server

if ! command -v indiserver >/dev/null || ! command -v indi_simulator_focus >/dev/null; then
    echo "SKIP: indiserver and indi_simulator_focus (Debian's indi-bin) are not installed"
    exit 77
fi

cleanup() {
    stop_server
    rm -rf "$WORK"
}
trap cleanup EXIT

getprop() { indi_getprop -1 -p "$PORT" -t 3 "$1" 2>/dev/null; }
setprop() { indi_setprop -p "$PORT" "$1" >/dev/null 2>&1; }

# Starts indiserver on a port nobody uses; a port taken meanwhile makes it exit, and another
# is tried. Waits until both drivers answer.
start_server() {
    local _
    for _ in 1 2 3 4 5; do
        PORT=$(test_port)
        (exec </dev/null; cd "$WORK" && HOME="$WORK" exec indiserver -p "$PORT" -u "$WORK/indiserver" \
            indi_simulator_focus "$TEST_CAMERA" "${EXTRA_DRIVERS[@]}") >"$WORK/server.log" 2>&1 &
        SERVER_PID=$!
        if wait_for_drivers; then
            return 0
        fi
        stop_server
    done
    cat "$WORK/server.log" >&2
    abort "indiserver did not start"
}

wait_for_drivers() {
    local _
    for _ in $(seq 50); do
        kill -0 "$SERVER_PID" 2>/dev/null || return 1
        if [ -n "$(getprop "$FOCUSER.CONNECTION.CONNECT")" ] &&
            [ -n "$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")" ]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

stop_server() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null
        wait "$SERVER_PID" 2>/dev/null
        SERVER_PID=
    fi
}

# The focuser, connected, at a position, the move finished.
focuser_to() {
    setprop "$FOCUSER.CONNECTION.CONNECT=On"
    setprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION=$1"
    local _
    for _ in $(seq 100); do
        [ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = "$1" ] &&
            [ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION._STATE")" = Ok ] && return 0
        sleep 0.2
    done
    abort "the focuser did not reach $1"
}

# Seconds since the epoch, to the millisecond.
now() { date +%s.%N | cut -c1-14; }
elapsed_below() { awk -v a="$1" -v b="$2" -v limit="$3" 'BEGIN { exit !(b - a < limit) }'; }
