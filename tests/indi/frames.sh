#!/bin/bash
# --frames exposes and reads each frame; --listen reads the frames another client asks for
# (indi_setprop starting the exposure), also after the camera reconnects, and exposes
# nothing itself.
source "$(dirname "$0")/indi_server.sh"
start_server
focuser_to 48500 # 1500 steps inside focus: e = -3 px with the camera's defaults

# Every message a client sees meanwhile, to check that the camera only updates properties it
# has defined (libindi's clients complain on stderr of any other, at every frame).
(exec 3<>"/dev/tcp/127.0.0.1/$PORT" && printf '<getProperties version="1.7" device="%s"/>\n' \
    "$CAMERA" >&3 && exec cat <&3) >"$WORK/camera.xml" 2>/dev/null &
WATCHER=$!
trap 'kill "$WATCHER" 2>/dev/null; cleanup' EXIT
out=$("$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "$FOCUSER" \
    --exposure 0.2 --frames 2 --json) || abort "--frames gave status $?"
kill "$WATCHER" 2>/dev/null
vectors() { grep -o "<$1[A-Za-z]*Vector device=\"$CAMERA\" name=\"[^\"]*\"" "$WORK/camera.xml" |
    sed 's/.*name="//; s/"$//' | sort -u; }
undefined=$(comm -13 <(vectors def) <(vectors set))
[ -z "$undefined" ] || abort "the camera updates properties it never defined: $undefined"
[ -n "$(vectors set)" ] || abort "no message from the camera was seen"
[ "$(grep -c '"status":"ok"' <<<"$out")" = 2 ] || abort "two readings wanted: $out"
grep -q '"frame":2' <<<"$out" || abort "frames are numbered: $out"
grep -q '"position":48500' <<<"$out" || abort "the focuser's position is given: $out"
grep -q '"file":"' <<<"$out" && abort "no file in a camera's rows: $out"
awk -F'"focus_error_px":' '{ split($2, v, ","); e = v[1] + 0; if (e < -3.2 || e > -2.8) bad = 1 }
    END { exit bad }' <<<"$out" || abort "e should be -3 px: $out"

# The tolerance judges each frame: -3 px is inside 5 px and outside 1 px by far more than
# its sigma.
for case in "5 in_focus" "1 out_of_focus"; do
    read -r tolerance verdict <<<"$case"
    out=$("$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --exposure 0.1 \
        --tolerance "$tolerance" --json) || abort "--tolerance $tolerance gave status $?"
    grep -q "\"tolerance_px\":$tolerance,.*\"verdict\":\"$verdict\"" <<<"$out" ||
        abort "--tolerance $tolerance: $verdict wanted: $out"
done

table=$("$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --exposure 0.1) ||
    abort "one frame as a table gave status $?"
head -1 <<<"$table" | grep -q '^FRAME' || abort "the table's first column is FRAME: $table"
[ "$(wc -l <<<"$table")" = 2 ] || abort "--frames defaults to one: $table"

# Listening: nothing arrives until another client exposes; each frame it sends is read.
"$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --listen --json \
    >"$WORK/listen.out" 2>"$WORK/listen.err" &
listener=$!
listening() {
    kill -0 "$listener" 2>/dev/null || abort "the listener ended: $(cat "$WORK/listen.err")"
    grep -q "listening to '$CAMERA'" "$WORK/listen.err"
}
wait_until 30 listening || abort "the listener never said it listens: $(cat "$WORK/listen.err")"
# Whatever it would print or start of its own, it does so soon after it listens.
sleep 2
[ -s "$WORK/listen.out" ] && abort "listening printed before any exposure: $(cat "$WORK/listen.out")"
[ "$(getprop "$CAMERA.CCD_EXPOSURE._STATE")" = Busy ] && abort "listening started an exposure"
for k in 1 2 3; do
    if [ "$k" = 3 ]; then
        # Another client cycles the camera's connection: frames must still come through.
        setprop "$CAMERA.CONNECTION.DISCONNECT=On"
        wait_until 20 eval '[ "$(getprop "$CAMERA.CONNECTION.CONNECT")" = Off ]' ||
            abort "the camera did not disconnect"
        setprop "$CAMERA.CONNECTION.CONNECT=On"
        wait_until 20 eval '[ "$(getprop "$CAMERA.CONNECTION.CONNECT")" = On ]' ||
            abort "the camera did not connect again"
    fi
    setprop "$CAMERA.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=0.1"
    wait_until 30 eval '[ "$(grep -c "\"frame\"" "$WORK/listen.out")" -ge "$k" ]' ||
        abort "frame $k did not come: $(cat "$WORK/listen.out" "$WORK/listen.err")"
done
kill -INT "$listener"
wait "$listener"
status=$?
[ "$status" = 0 ] || abort "listening ended with status $status: $(cat "$WORK/listen.err")"
[ "$(grep -c '"status":"ok"' "$WORK/listen.out")" = 3 ] ||
    abort "three frames wanted: $(cat "$WORK/listen.out")"
grep -q '"frame":3' "$WORK/listen.out" || abort "frames counted: $(cat "$WORK/listen.out")"
echo "PASS"
