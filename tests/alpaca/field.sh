#!/bin/bash
# --field with the Alpaca test camera's star field: each frame's map shows the set tilt, and
# the series with --field-move learns the px per step, the focuser brought back after.
source "$(dirname "$0")/alpaca_server.sh"
start_server
# No seeing: a series of two frames cannot tell a frame's shared shift from the focuser's.
settings "best=50000&slope=0.002&jitter=0&stars=16&tilt_x=0.5&tilt_y=-0.3&position=50200"

json_says() { # a Python expression over `lines`, the JSON lines read
    python3 -c "import json,sys; lines=[json.loads(l) for l in sys.stdin if l.strip()]; sys.exit(0 if ($1) else 1)"
}
within() { echo "abs(($1) - ($2)) <= 3 * ($3) + 0.02"; }

out=$("$SPARVEL_FOCUS" --field --alpaca "127.0.0.1:$PORT" --camera 0 --exposure 0.1 --json) ||
    abort "--field gave status $?: $out"
# The top-left corner is 752, 502 px from the centre.
json_says "$(within "lines[0]['field']['centre']['focus_error_px']" 0.4 "lines[0]['field']['centre']['sigma_px']") and \
    $(within "lines[0]['field']['top_left']['focus_error_px']" "0.4 - 0.5e-3 * 752 + 0.3e-3 * 502" "lines[0]['field']['top_left']['sigma_px']")" \
    <<<"$out" || abort "the frame should show the set tilt: $out"

out=$("$SPARVEL_FOCUS" --field --series --field-move 300 --alpaca "127.0.0.1:$PORT" --camera 0 \
    --focuser 0 --exposure 0.1 --frames 2 --json) || abort "the series gave status $?: $out"
json_says "[l.get('focuser_position') for l in lines[:2]] == [50200, 50500] and \
    $(within "lines[2]['px_per_step'][0]" 0.002 "lines[2]['px_per_step'][1]")" <<<"$out" ||
    abort "the series learns 0.002 px a step: $out"
[ "$(truth position | cut -d. -f1)" = 50200 ] || abort "the focuser should be back at 50200"
echo PASS
