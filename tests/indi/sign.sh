#!/bin/bash
# One telescope, one sign through the real indiserver: the mask simulator's central spike turns
# through 180 degrees or wobbles about 0, where a frame alone cannot tell phi from phi + 180.
# --frames keeps the sign of every reading, and the closed loop focuses as it does elsewhere.
source "$(dirname "$0")/indi_server.sh"
start_server
json_values() { sed -n "s/.*\"$1\":\\([^,}]*\\).*/\\1/p" <<<"$2"; }

# A field turning by 0.2 degrees a frame from 179.3 to 181.1; 1500 steps inside focus
# gives e = -3 px along the normal at the first angle, and so at every later one.
focuser_to 48500
setprop "$CAMERA.SPARVEL_SIMULATION.ANGLE=179.3"
setprop "$CAMERA.SPARVEL_SIMULATION.TURN=0.2"
out=$("$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --exposure 0.2 --frames 10 \
    --json) || abort "--frames through 180 gave status $?: $out"
[ "$(grep -c '"status":"ok"' <<<"$out")" = 10 ] || abort "10 readings wanted: $out"
json_values focus_error_px "$out" | awk '$1 < -3.3 || $1 > -2.7 { bad = 1 } END { exit bad }' ||
    abort "every frame should read e = -3 px: $(json_values focus_error_px "$out" | tr '\n' ' ')"
last_phi=$(json_values phi_central "$(tail -1 <<<"$out")")
awk -v p="$last_phi" 'BEGIN { exit !(p > 180.6 && p < 181.6) }' ||
    abort "the angle should run on past 180, not fold back: $last_phi"
echo "frames through 180: e $(json_values focus_error_px "$out" | head -1) ... \
$(json_values focus_error_px "$out" | tail -1), phi ends at $last_phi"

# The closed loop with the spike wobbling about 0 degrees, and with it turning through 180.
autofocus() {
    "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "$FOCUSER" \
        --autofocus --exposure 0.2 --backlash 400 --json
}
setprop "$CAMERA.SPARVEL_SIMULATION.BACKLASH=400"
while read -r angle turn wobble start; do
    setprop "$CAMERA.SPARVEL_SIMULATION.ANGLE=$angle"
    setprop "$CAMERA.SPARVEL_SIMULATION.TURN=$turn"
    setprop "$CAMERA.SPARVEL_SIMULATION.WOBBLE=$wobble"
    focuser_to "$start"
    out=$(autofocus) || abort "angle $angle, turn $turn, start $start: status $?: $out"
    last=$(tail -1 <<<"$out")
    grep -q '"autofocus":"focused"' <<<"$last" || abort "angle $angle, start $start: $last"
    truth=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
    echo "angle $angle turning $turn wobbling $wobble from $start: true e $truth px after" \
        "$(json_values exposures "$last") exposures"
    awk -v e="$truth" 'BEGIN { exit !(e <= 0.05 && e >= -0.05) }' ||
        abort "angle $angle, start $start: the true focus error is $truth px"
done <<'TABLE'
0 0 0.08 47000
0 0 0.08 53000
179.5 0.15 0 47500
TABLE
echo "PASS"
