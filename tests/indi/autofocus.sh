#!/bin/bash
# The closed loop on the real focuser simulator and the mask simulator: from starts up to 3000
# steps either side of best focus, with either sign of the slope and 400 steps of backlash,
# it ends focused with the true |e| within 0.05 px, in few exposures. Ctrl-C stops it at
# once, says "stopped" and moves the focuser no further.
source "$(dirname "$0")/indi_server.sh"
start_server
setprop "$CAMERA.SPARVEL_SIMULATION.BACKLASH=400"

autofocus() {
    "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "$FOCUSER" \
        --autofocus --exposure 0.2 --backlash 400 --json
}
summary_value() { sed -n "s/.*\"$1\":\\([^,}]*\\).*/\\1/p" <<<"$2"; }

exposures=()
# best focus, slope (px per step), start
while read -r best slope start; do
    setprop "$CAMERA.SPARVEL_SIMULATION.BEST_FOCUS=$best"
    setprop "$CAMERA.SPARVEL_SIMULATION.SLOPE=$slope"
    focuser_to "$start"
    out=$(autofocus) || abort "start $start, slope $slope: status $?: $out"
    last=$(tail -1 <<<"$out")
    grep -q '"autofocus":"focused"' <<<"$last" || abort "start $start: $last"
    truth=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
    n=$(summary_value exposures "$last")
    echo "best $best slope $slope start $start: true e $truth px after $n exposures"
    awk -v e="$truth" 'BEGIN { exit !(e <= 0.05 && e >= -0.05) }' ||
        abort "start $start, slope $slope: the true focus error is $truth px"
    [ "$(summary_value start_position "$last")" = "$start" ] || abort "start position: $last"
    exposures+=("$n")
done <<'TABLE'
50000 0.002 47000
50000 0.002 53000
50000 -0.002 48200
50000 -0.002 52400
50000 0.003 49000
TABLE
median=$(printf '%s\n' "${exposures[@]}" | sort -n | sed -n "$(((${#exposures[@]} + 1) / 2))p")
echo "median exposures: $median"
[ "$median" -le 7 ] || abort "the median run took $median exposures"

# Ctrl-C as the loop moves on from its first reading.
setprop "$CAMERA.SPARVEL_SIMULATION.SLOPE=0.002"
focuser_to 47000
# Started directly, not through the function: a background subshell would take the signal.
"$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "$FOCUSER" --autofocus \
    --exposure 1 --backlash 400 --json >"$WORK/stop.out" 2>"$WORK/stop.err" &
loop=$!
for _ in $(seq 100); do
    grep -q '"exposure":1' "$WORK/stop.out" && break
    sleep 0.05
done
signalled=$(now)
kill -INT "$loop"
wait "$loop"
status=$?
[ "$status" = 1 ] || abort "Ctrl-C: status $status, wanted 1 ($(cat "$WORK/stop.err"))"
elapsed_below "$signalled" "$(now)" 2 || abort "Ctrl-C: the loop did not stop at once"
grep -q '"autofocus":"stopped"' "$WORK/stop.out" || abort "Ctrl-C: $(cat "$WORK/stop.out")"
settled=$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")
sleep 2
[ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = "$settled" ] ||
    abort "Ctrl-C: the focuser moved on after the stop"
echo "PASS"
