#!/usr/bin/env bash
# The INDI examples of the user's guide, taken from its text and run as a user types them
# against the mask simulator and Debian's focuser simulator: the server started as written,
# each indi_setprop, and each sparvel-focus --indi command, every one ending as it should
# (readings, "focused", a backlash measured; --listen reading a frame another client takes and
# ending with status 0 at Ctrl-C; --serve answering with that reading). Only the port differs:
# the server listens on a free loopback port (and a local socket of its own), not INDI's 7624,
# and --serve on a free one too.
#
# usage: guide_examples.sh USER_GUIDE BIN_DIR
#   BIN_DIR holds sparvel-focus and indi_sparvel_mask_simulator (the package's /usr/bin, or a
#   build tree); indiserver and indi_simulator_focus come from Debian's indi-bin.

set -uo pipefail
HARNESS_NAME=guide_examples
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

GUIDE=$1
BIN=$(cd "$2" && pwd)
for tool in indiserver indi_simulator_focus indi_getprop indi_setprop curl; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is missing (packages indi-bin, curl)"
        exit 77
    }
done
export PATH=$BIN:$PATH
WORK=$(mktemp -d)
SERVER_PID=
RUN_PID=
cleanup() {
    stop_pid "$RUN_PID"
    stop_pid "$SERVER_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT

# Below the ephemeral range, where no client's socket can hold the port meanwhile.
free_port() {
    local port
    local ephemeral
    read -r ephemeral _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || ephemeral=32768
    for _ in $(seq 20); do
        port=$((20000 + RANDOM % (ephemeral - 20000)))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || {
            echo "$port"
            return 0
        }
    done
    return 1
}
PORT=

# The guide's shell blocks, a command a line (continuations joined).
commands_of_guide() {
    awk '/^```sh$/ { inside = 1; next }
         /^```$/ { inside = 0; if (line != "") print line; line = ""; next }
         inside { sub(/[ \t]+$/, ""); if (sub(/\\$/, "")) { line = line $0; next }
                  print line $0; line = "" }' "$GUIDE"
}
mapfile -t EXAMPLES < <(commands_of_guide | grep -E '^(indiserver|indi_setprop|sparvel-focus --indi) ')
[ "${#EXAMPLES[@]}" -ge 8 ] || abort "the guide's INDI examples were not found: ${EXAMPLES[*]}"
! commands_of_guide | grep -q '"CCD Simulator"' ||
    abort "an example names Debian's CCD Simulator, which draws no mask pattern"

# NAME.PROPERTY.ELEMENT=VALUE reached and its property Ok (a switch reads On).
property_is() {
    local key=${1%%=*} value=${1#*=} property
    property=${key%.*}
    [ "$(indi_getprop -1 -p "$PORT" -t 2 "$key" 2>/dev/null)" = "$value" ] &&
        [ "$(indi_getprop -1 -p "$PORT" -t 2 "$property._STATE" 2>/dev/null)" = Ok ]
}

offered() { [ -n "$(indi_getprop -1 -p "$PORT" -t 2 "$1" 2>/dev/null)" ]; }

run_server() { # the guide's indiserver line, on a free port, as its own process
    local words _
    read -ra words <<<"${1%&}"
    # A port taken meanwhile makes the server exit: another is tried.
    for _ in 1 2 3 4 5; do
        PORT=$(free_port) || abort "no free port"
        (cd "$WORK" && HOME="$WORK" exec indiserver -p "$PORT" -u "$WORK/socket" "${words[@]:1}" \
            </dev/null >"$WORK/server.log" 2>&1) &
        SERVER_PID=$!
        if wait_until 20 offered "Sparvel Mask Simulator.CONNECTION.CONNECT" &&
            wait_until 20 offered "Focuser Simulator.CONNECTION.CONNECT"; then
            pass "$1"
            return 0
        fi
        stop_pid "$SERVER_PID"
        SERVER_PID=
    done
    abort "the server as the guide starts it offers no simulator: $(tail -5 "$WORK/server.log")"
}

run_setprop() {
    local setting
    eval "set -- ${1#indi_setprop }"
    setting=$1
    indi_setprop -p "$PORT" "$setting" || abort "indi_setprop $setting failed"
    check "indi_setprop $setting" wait_until 30 property_is "$setting"
}

# sparvel-focus as written but for the port; $1 the command, $2 the words its output must hold.
run_focus() {
    local command=$1 words=$2 status=0
    command=${command//--indi localhost /--indi localhost:$PORT }
    eval "timeout 300 $command" >"$WORK/out" 2>"$WORK/err" || status=$?
    if [ "$status" = 0 ] && grep -q -- "$words" "$WORK/out"; then
        pass "$1"
    else
        fail "$1: status $status: $(tail -3 "$WORK/out") $(cat "$WORK/err")"
    fi
}

has_reading() { grep -qE '^ *1 +ok |"status":"ok"' "$WORK/out"; }
served_reading() {
    curl -s --max-time 2 "http://127.0.0.1:$HTTP/api/v1/reading" | grep -q '"status":"ok"'
}
serving_or_ended() { grep -q "serving the readings" "$WORK/err" || ! kill -0 "$RUN_PID" 2>/dev/null; }
run_listener() { # waits for Ctrl-C: a frame another client takes, then SIGINT
    local command=$1 written=$1 status=0 _
    command=${command//--indi localhost /--indi localhost:$PORT }
    for _ in 1 2 3 4 5; do
        if [[ $written == *--serve* ]]; then
            HTTP=$(free_port) || abort "no free port"
            command=$(sed -E "s/--serve [0-9]+/--serve $HTTP/" <<<"$written")
            command=${command//--indi localhost /--indi localhost:$PORT }
        fi
        eval "exec $command" >"$WORK/out" 2>"$WORK/err" &
        RUN_PID=$!
        [[ $written == *--serve* ]] || break
        wait_until 10 serving_or_ended
        grep -q "serving the readings" "$WORK/err" && break
        wait "$RUN_PID" 2>/dev/null # a port taken meanwhile: another is tried
    done
    # A frame taken before the listener has subscribed reaches nobody: expose until one is read.
    local _
    for _ in $(seq 10); do
        indi_setprop -p "$PORT" "Sparvel Mask Simulator.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=0.5"
        wait_until 3 has_reading && break
    done
    if ! has_reading; then
        fail "$1: no reading of the frame another client took: $(cat "$WORK/out" "$WORK/err")"
        stop_pid "$RUN_PID"
        RUN_PID=
        return
    fi
    if [[ $command == *--serve* ]] && ! wait_until 10 served_reading; then
        fail "$1: the reading was not served"
    fi
    kill -INT "$RUN_PID"
    wait "$RUN_PID" || status=$?
    RUN_PID=
    [ "$status" = 0 ] && pass "$1" || fail "$1: status $status at Ctrl-C: $(cat "$WORK/err")"
}

for example in "${EXAMPLES[@]}"; do
    case $example in
    indiserver*) run_server "$example" ;;
    indi_setprop*) run_setprop "$example" ;;
    *--listen*) run_listener "$example" ;;
    *--autofocus*) run_focus "$example" "^focused at" ;;
    *--measure-backlash*) run_focus "$example" "^backlash measured:" ;;
    *) run_focus "$example" " ok " ;;
    esac
done
finish
