#!/bin/bash
# Faults end within seconds with status 2 and a message that names what failed: a device
# the server does not offer, no server at all, the camera's driver or the server killed while
# a frame is awaited.
source "$(dirname "$0")/indi_server.sh"
start_server

expect_failure() { # NAME WORDS SECONDS -- COMMAND...
    local name=$1 words=$2 limit=$3 start status
    shift 4
    start=$(now)
    "$@" >"$WORK/out" 2>"$WORK/err"
    status=$?
    [ "$status" = 2 ] || abort "$name: status $status, wanted 2 ($(cat "$WORK/err"))"
    elapsed_below "$start" "$(now)" "$limit" || abort "$name: took over $limit s"
    grep -qe "$words" "$WORK/err" || abort "$name: the message lacks '$words': $(cat "$WORK/err")"
    # One line of ours (a sanitizer build also shows libindi's own chatter there).
    [ "$(grep -c '^sparvel-focus: ' "$WORK/err")" = 1 ] || abort "$name: one line wanted: $(cat "$WORK/err")"
    grep -q "^sparvel-focus: .*$words" "$WORK/err" || abort "$name: the line: $(cat "$WORK/err")"
}

expect_failure "missing camera" "no device named 'Nowhere Cam'" 8 -- \
    "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "Nowhere Cam"
expect_failure "missing focuser" "no device named 'Nowhere Focuser'" 8 -- \
    "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "Nowhere Focuser" \
    --autofocus
free_port=$((PORT + 1))
expect_failure "no server" "cannot connect to the INDI server at localhost:$free_port" 8 -- \
    "$SPARVEL_FOCUS" --indi "localhost:$free_port" --camera "$CAMERA"
expect_failure "bad address" "--indi wants HOST" 2 -- \
    "$SPARVEL_FOCUS" --indi "localhost:99999" --camera "$CAMERA"

# A camera that keeps its frames on the server's disk would never send one.
setprop "$CAMERA.CONNECTION.CONNECT=On"
for _ in $(seq 50); do
    setprop "$CAMERA.UPLOAD_MODE.UPLOAD_LOCAL=On"
    [ "$(getprop "$CAMERA.UPLOAD_MODE.UPLOAD_LOCAL")" = On ] && break
    sleep 0.2
done
expect_failure "frames kept on the server" "UPLOAD_MODE is Local" 8 -- \
    "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA"
setprop "$CAMERA.UPLOAD_MODE.UPLOAD_CLIENT=On"

# The camera's driver dies during a run (indiserver restarts it; the run must not wait).
"$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --exposure 1 --frames 20 \
    >"$WORK/run.out" 2>"$WORK/run.err" &
runner=$!
sleep 2.5
driver=$(ps -o pid=,args= --ppid "$SERVER_PID" | awk '/indi_sparvel_mask_simulator/ { print $1 }')
[ -n "$driver" ] || abort "the camera driver's process was not found"
killed=$(now)
kill -KILL "$driver"
wait "$runner"
status=$?
[ "$status" = 2 ] || abort "driver killed: status $status, wanted 2 ($(cat "$WORK/run.err"))"
elapsed_below "$killed" "$(now)" 3 || abort "driver killed: the command did not stop at once"
grep -q "'$CAMERA' left the INDI server" "$WORK/run.err" ||
    abort "driver killed: $(cat "$WORK/run.err")"
wait_for_drivers || abort "the camera driver did not come back"

# The server dies during a long run of exposures.
"$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --exposure 1 --frames 20 \
    >"$WORK/run.out" 2>"$WORK/run.err" &
runner=$!
sleep 2.5
killed=$(now)
stop_server
wait "$runner"
status=$?
[ "$status" = 2 ] || abort "server killed: status $status, wanted 2 ($(cat "$WORK/run.err"))"
elapsed_below "$killed" "$(now)" 3 || abort "server killed: the command did not stop at once"
grep -q "lost the INDI server at localhost:$PORT" "$WORK/run.err" ||
    abort "server killed: $(cat "$WORK/run.err")"
echo "PASS"
