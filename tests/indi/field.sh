#!/bin/bash
# --field with a camera: the mask simulator's star field, tilted by a known amount, read frame
# by frame; with --series and --field-move the program moves the focuser itself, learns the
# px per step and the side of focus, and gives the screws' turns; the focuser ends where it
# started. Served, the latest map is at /api/v1/field and its picture at /api/v1/field.png.
source "$(dirname "$0")/indi_server.sh"
start_server
focuser_to 50200 # 200 steps beyond focus: e = +0.4 px at the centre
# No seeing: a series of two frames cannot tell a frame's shared shift from the focuser's.
setprop "$CAMERA.SPARVEL_SIMULATION.JITTER=0"
setprop "$CAMERA.SPARVEL_FIELD.STARS=16;TILT_X=0.5;TILT_Y=-0.3"
wait_until 10 [ "$(getprop "$CAMERA.SPARVEL_FIELD.STARS")" = 16 ] || abort "the field was not set"

json_says() { # what the JSON lines must say, as a Python expression over `lines`
    python3 -c "import json,sys; lines=[json.loads(l) for l in sys.stdin if l.strip()]; sys.exit(0 if ($1) else 1)"
}
within() { echo "abs(($1) - ($2)) <= 3 * ($3) + 0.02"; }

out=$("$SPARVEL_FOCUS" --field --indi "localhost:$PORT" --camera "$CAMERA" --exposure 0.1 \
    --frames 2 --json) || abort "--field gave status $?: $out"
json_says "len(lines) == 2 and [l['frame'] for l in lines] == [1, 2] and 'file' not in lines[0]" <<<"$out" ||
    abort "one object a frame, numbered: $out"
# The plane at the top-left corner (x, y = 0, 0 from the centre 752, 502).
corner="0.4 - 0.5e-3 * 752 + 0.3e-3 * 502"
for l in 0 1; do
    json_says "$(within "lines[$l]['field']['centre']['focus_error_px']" 0.4 "lines[$l]['field']['centre']['sigma_px']") and \
        $(within "lines[$l]['field']['top_left']['focus_error_px']" "$corner" "lines[$l]['field']['top_left']['sigma_px']")" \
        <<<"$out" || abort "frame $((l + 1)) should show the set tilt: $out"
done

# The focuser moved by the program: the series learns 0.002 px a step, the sign, the turns.
out=$("$SPARVEL_FOCUS" --field --series --field-move 300 --indi "localhost:$PORT" \
    --camera "$CAMERA" --focuser "$FOCUSER" --exposure 0.1 --frames 2 --json \
    --tilt-plate 28:0.5:90,210,330 --pixel-size 3.76 --focal-ratio 5) ||
    abort "--field --series --field-move gave status $?: $out"
json_says "[l.get('focuser_position') for l in lines[:2]] == [50200, 50500]" <<<"$out" ||
    abort "the frames are at the start and 300 steps on: $out"
json_says "lines[2]['series'] and $(within "lines[2]['px_per_step'][0]" 0.002 "lines[2]['px_per_step'][1]") and \
    len(lines[2]['screws']) == 3 and all(s['sigma_turns'] > 0 for s in lines[2]['screws'])" <<<"$out" ||
    abort "the series gives px per step and three screws: $out"
[ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = 50200 ] ||
    abort "the focuser should be back at 50200"

# A move that would leave the focuser's travel is refused before anything moves.
maximum=$(getprop "$FOCUSER.FOCUS_MAX.FOCUS_MAX_VALUE")
err=$("$SPARVEL_FOCUS" --field --series --field-move "$maximum" --indi "localhost:$PORT" \
    --camera "$CAMERA" --focuser "$FOCUSER" --exposure 0.1 --frames 2 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] && grep -q "leaves the focuser's travel" <<<"$err" ||
    abort "a move beyond the travel wants status 2 and the reason, got $status: $err"
[ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = 50200 ] ||
    abort "the refused move must not move the focuser"

# Served: the map and its picture, while the camera keeps sending frames.
port=$(test_port)
"$SPARVEL_FOCUS" --field --indi "localhost:$PORT" --camera "$CAMERA" --exposure 0.1 \
    --frames 1000 --serve "$port" >"$WORK/served.out" 2>"$WORK/served.err" &
served=$!
trap 'stop_pid "$served"; cleanup' EXIT
has_map() { curl -sf "http://127.0.0.1:$port/api/v1/field" | json_says "lines[0]['field'] is not None"; }
wait_until 60 has_map || abort "no map served: $(cat "$WORK/served.err")"
curl -sf "http://127.0.0.1:$port/api/v1/field" | json_says "'phi_central' in lines[0] and lines[0]['sequence'] >= 1 and \
    $(within "lines[0]['field']['centre']['focus_error_px']" 0.4 "lines[0]['field']['centre']['sigma_px']")" ||
    abort "the served map is the command line's"
curl -sf -o "$WORK/map.png" "http://127.0.0.1:$port/api/v1/field.png" || abort "no picture served"
[ "$(head -c 8 "$WORK/map.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    abort "the picture is not a PNG"
stop_pid "$served"
echo "PASS: field"
