# Shared by the Alpaca tests: our Alpaca test server on a free loopback port, with the
# simulated optics as its helper. Sourced; the test passes sparvel-focus and the optics helper
# as its two arguments. A failure stops the test at once (abort, from
# tests/support/harness.sh).
# shellcheck shell=bash
set -u

export SPARVEL_FOCUS=$1 # the tests that source this run it
OPTICS=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/../support/harness.sh"
WORK=$(mktemp -d)
SERVER_PID=
PORT=
DISCOVERY_PORT=

if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed"
    exit 77
fi

cleanup() {
    stop_server
    rm -rf "$WORK"
}
trap cleanup EXIT

# HTTP to our server only, through Python's standard library.
alpaca_http() { # METHOD PATH [FORM]
    python3 - "$PORT" "$@" <<'PY'
import sys, urllib.request
port, method, path = sys.argv[1], sys.argv[2], sys.argv[3]
form = sys.argv[4] if len(sys.argv) > 4 else ""
sep = "&" if "?" in path else "?"
url = f"http://127.0.0.1:{port}{path}" + (f"{sep}ClientID=1" if method == "GET" else "")
data = (form + "&ClientID=1").encode() if method == "PUT" else None
request = urllib.request.Request(url, data=data, method=method)
print(urllib.request.urlopen(request, timeout=5).read().decode())
PY
}

# Changes the optics, the faults or the focuser's position: name=value&...
settings() { alpaca_http PUT /sparvel/settings "$1" >/dev/null || abort "settings $1"; }
# One value of the server's truth: focus_error, position, exposures, exposed_while_moving, ...
truth() {
    alpaca_http GET /sparvel/state | python3 -c "import json,sys; print(json.load(sys.stdin)['Value']['$1'])"
}

# Starts the server on a free port (it binds port 0 and writes the port it got) and waits until
# it answers. A discovery port, when given, is tried until one is free.
start_server() {
    local _ attempt answer
    for attempt in 1 2 3 4 5; do
        DISCOVERY_PORT=$((20000 + RANDOM % 30000))
        rm -f "$WORK/port"
        (exec </dev/null; exec python3 "$HERE/alpaca_server.py" "$OPTICS" "$WORK/port" \
            "$DISCOVERY_PORT") >"$WORK/server.log" 2>&1 &
        SERVER_PID=$!
        for _ in $(seq 100); do
            kill -0 "$SERVER_PID" 2>/dev/null || break
            if [ -s "$WORK/port" ]; then
                PORT=$(cat "$WORK/port")
                answer=$(alpaca_http GET /management/apiversions 2>/dev/null) &&
                    [ -n "$answer" ] && return 0
            fi
            sleep 0.1
        done
        stop_server
    done
    cat "$WORK/server.log" >&2
    abort "the Alpaca test server did not start"
}

stop_server() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null
        wait "$SERVER_PID" 2>/dev/null
        SERVER_PID=
    fi
}

# A port on loopback that nothing listens on.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Seconds since the epoch, to the millisecond.
now() { date +%s.%N | cut -c1-14; }
elapsed_below() { awk -v a="$1" -v b="$2" -v limit="$3" 'BEGIN { exit !(b - a < limit) }'; }
