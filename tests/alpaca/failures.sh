#!/bin/bash
# Faults end within seconds with status 2 and one line that names what failed: a device the
# server does not have, a relative focuser, nothing listening, the camera's own error on
# read-out (its ErrorMessage shown), and the server killed mid-run. Hostile image headers
# make the frame unreadable, said so, never a crash.
source "$(dirname "$0")/alpaca_server.sh"
start_server
SERVER="127.0.0.1:$PORT"

expect_failure() { # NAME WORDS SECONDS -- COMMAND...
    local name=$1 words=$2 limit=$3 start status
    shift 4
    start=$(now)
    "$@" >"$WORK/out" 2>"$WORK/err"
    status=$?
    [ "$status" = 2 ] || abort "$name: status $status, wanted 2 ($(cat "$WORK/err"))"
    elapsed_below "$start" "$(now)" "$limit" || abort "$name: took over $limit s"
    [ "$(grep -c '^sparvel-focus: ' "$WORK/err")" = 1 ] || abort "$name: one line wanted: $(cat "$WORK/err")"
    grep -q "^sparvel-focus: .*$words" "$WORK/err" ||
        abort "$name: the message lacks '$words': $(cat "$WORK/err")"
    echo "$name: $(head -1 "$WORK/err")"
}

expect_failure "missing camera" "camera 7 at $SERVER.*not configured" 5 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 7
expect_failure "missing focuser" "focuser 4 at $SERVER" 5 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --focuser 4 --autofocus
expect_failure "relative focuser" "focuser 1 at $SERVER is a relative focuser" 5 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --focuser 1 --autofocus
nobody=$(free_port)
expect_failure "nothing listening" "nothing answers at 127.0.0.1:$nobody" 5 -- \
    "$SPARVEL_FOCUS" --alpaca "127.0.0.1:$nobody" --camera 0
# A server that takes the connection and never answers: the request's timeout ends it.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True); time.sleep(60)' >"$WORK/silent.port" &
silent=$!
for _ in $(seq 50); do [ -s "$WORK/silent.port" ] && break; sleep 0.1; done
expect_failure "silent server" "camera 0 at 127.0.0.1:$(cat "$WORK/silent.port") did not answer within 5 s while connecting$" 15 -- \
    "$SPARVEL_FOCUS" --alpaca "127.0.0.1:$(cat "$WORK/silent.port")" --camera 0
kill "$silent"
wait "$silent" 2>/dev/null
expect_failure "bad address" "--alpaca wants HOST:PORT" 2 -- \
    "$SPARVEL_FOCUS" --alpaca "127.0.0.1:99999" --camera 0
expect_failure "camera by name" "--camera wants a whole number" 2 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera "Sparvel Test Camera"
expect_failure "listening" "--listen needs --indi" 2 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --listen

settings "readout_error=1"
# In the user's words; the protocol's (the method, its ErrorNumber) only when asked.
expect_failure "read-out error" "camera 0 at $SERVER failed while downloading the image: Sparvel test camera: the sensor read-out failed$" 5 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --exposure 0.1
expect_failure "read-out error, verbose" "the sensor read-out failed \[GET imagearray: ErrorNumber [0-9]*\]$" 5 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --exposure 0.1 --verbose
expect_failure "read-out error in the loop" "the sensor read-out failed" 10 -- \
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --focuser 0 --autofocus --exposure 0.1 \
    --backlash 400
settings "readout_error=0"

# Hostile ImageBytes headers: the frame is unreadable, the reason given, status 2.
while read -r fault words; do
    settings "header=$fault"
    out=$("$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --exposure 0.1 --json 2>"$WORK/err")
    status=$?
    [ "$status" = 2 ] || abort "header $fault: status $status: $out $(cat "$WORK/err")"
    grep -q '"status":"unreadable"' <<<"$out" || abort "header $fault: $out"
    grep -q "\"message\":\"[^\"]*$words" <<<"$out" || abort "header $fault lacks '$words': $out"
    echo "header $fault: $(grep -o '"message":"[^"]*"' <<<"$out")"
done <<'TABLE'
wide more than the camera's 480 x 360
tall more than the camera's 480 x 360
truncated the reply holds
element element type 99
datastart puts the pixels at byte
rank rank 7
TABLE
settings "header="

# The server killed while frames are taken, and while the focuser moves.
"$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --exposure 1 --frames 20 \
    >"$WORK/run.out" 2>"$WORK/run.err" &
runner=$!
sleep 2.5
killed=$(now)
stop_server
wait "$runner"
status=$?
[ "$status" = 2 ] || abort "server killed: status $status, wanted 2 ($(cat "$WORK/run.err"))"
elapsed_below "$killed" "$(now)" 3 || abort "server killed: the command did not stop at once"
grep -q "^sparvel-focus: the Alpaca server at 127.0.0.1:$PORT went away" "$WORK/run.err" ||
    abort "server killed: $(cat "$WORK/run.err")"
# Said in the user's words: what was being done, not the request that failed.
! grep -qE "imageready|imagearray|startexposure|camerastate|refused|/api/" "$WORK/run.err" ||
    abort "server killed: the protocol's words without --verbose: $(cat "$WORK/run.err")"
echo "server killed during exposures: $(cat "$WORK/run.err")"

start_server
SERVER="127.0.0.1:$PORT"
settings "speed=300&backlash=400&position=47000"
"$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --focuser 0 --autofocus --exposure 0.1 \
    --backlash 400 --json >"$WORK/run.out" 2>"$WORK/run.err" &
runner=$!
for _ in $(seq 100); do
    [ "$(truth moving)" = True ] && break
    sleep 0.1
done
killed=$(now)
stop_server
wait "$runner"
status=$?
[ "$status" = 2 ] || abort "server killed mid-move: status $status ($(cat "$WORK/run.err"))"
elapsed_below "$killed" "$(now)" 3 || abort "server killed mid-move: the command did not stop"
grep -q "^sparvel-focus: the Alpaca server at 127.0.0.1:$PORT went away" "$WORK/run.err" ||
    abort "server killed mid-move: $(cat "$WORK/run.err")"
echo "server killed during a move: $(cat "$WORK/run.err")"
echo "PASS"
