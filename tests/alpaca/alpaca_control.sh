# Our Alpaca test server on a free loopback port, with the simulated optics as its helper, and
# requests to it; shared by the Alpaca tests and the Windows build's check under Wine. Sourced
# with OPTICS (the helper) and WORK (a scratch folder) set; reports trouble by status, so that
# each caller fails in its own way.
# shellcheck shell=bash
ALPACA_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SERVER_PID=
PORT=
DISCOVERY_PORT=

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
alpaca_settings() { alpaca_http PUT /sparvel/settings "$1" >/dev/null; }
# One value of the server's truth: focus_error, position, exposures, exposed_while_moving, ...
truth() {
    alpaca_http GET /sparvel/state | python3 -c "import json,sys; print(json.load(sys.stdin)['Value']['$1'])"
}

# Starts the server on a free port (it binds port 0 and writes the port it got) and waits until
# it answers; a discovery port is tried until one is free. Status 1, with the server's log on
# the standard error, when it does not start.
alpaca_start() {
    local _ attempt answer
    for attempt in 1 2 3 4 5; do
        DISCOVERY_PORT=$(test_port)
        rm -f "$WORK/port"
        (exec </dev/null; exec python3 "$ALPACA_HERE/alpaca_server.py" "$OPTICS" "$WORK/port" \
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
    return 1
}

stop_server() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
        SERVER_PID=
    fi
}

# A port on loopback that nothing listens on.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

