# Shared by the serving tests: the real indiserver and the mask simulator (../indi), and
# sparvel-focus listening to the camera while it serves on a free loopback port. Sourced;
# the test passes sparvel-focus and the camera driver as its two arguments.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/../indi/indi_server.sh"
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }

FOCUS_PID=
STREAM_PID=
stop_all() {
    [ -n "$STREAM_PID" ] && kill "$STREAM_PID" 2>/dev/null
    [ -n "$FOCUS_PID" ] && kill "$FOCUS_PID" 2>/dev/null && wait "$FOCUS_PID" 2>/dev/null
    cleanup
}
trap stop_all EXIT

# Status, then body, of one request; extra curl arguments follow the path.
status_of() {
    local path=$1
    shift
    curl -s -o "$WORK/body" -w '%{http_code}' --max-time 10 "$@" "http://127.0.0.1:$HTTP$path"
}

SERVE_OPTIONS=() # a test may add options of sparvel-focus before start_serving

# sparvel-focus listening to the camera and serving on a free loopback port, or on $1.
start_serving() {
    local _ i
    for _ in 1 2 3 4 5; do
        HTTP=${1:-$(test_port)}
        "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --listen --json \
            --serve "$HTTP" "${SERVE_OPTIONS[@]}" >"$WORK/focus.out" 2>"$WORK/focus.err" &
        FOCUS_PID=$!
        for i in $(seq 50); do
            # Listening: the camera sends its frames to it from here on, so none is missed.
            grep -q serving "$WORK/focus.err" && grep -q "listening to '$CAMERA'" "$WORK/focus.err" &&
                curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$HTTP/api/v1/reading" && return 0
            kill -0 "$FOCUS_PID" 2>/dev/null || break
            sleep 0.2
        done
        kill "$FOCUS_PID" 2>/dev/null
        wait "$FOCUS_PID" 2>/dev/null
    done
    cat "$WORK/focus.err" >&2
    abort "sparvel-focus --serve did not answer"
}

expose_and_wait() { # $1: how many readings the output must then hold
    setprop "$CAMERA.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=0.1"
    wait_until 30 eval '[ "$(grep -c "\"frame\"" "$WORK/focus.out")" -ge '"$1"' ]' && return 0
    abort "reading $1 did not come: $(cat "$WORK/focus.out" "$WORK/focus.err")"
}

