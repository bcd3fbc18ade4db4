#!/bin/bash
# The loop on the real focuser simulator, which reports its backlash as 0 (its own
# compensation off), and the mask simulator whose focuser has play the loop is not told of:
# it measures the play, says so, and focuses; --measure-backlash measures it alone and
# brings the focuser back. The measured play is within 10 % + 20 steps of the truth.
source "$(dirname "$0")/indi_server.sh"
start_server

summary_value() { sed -n "s/.*\"$1\":\\([^,}]*\\).*/\\1/p" <<<"$2"; }
near_play() { awk -v m="$1" -v t="$2" 'BEGIN { d = m - t; if (d < 0) d = -d; exit !(d <= 0.1 * t + 20) }'; }

focuser_to 50000
reported=$(getprop "$FOCUSER.FOCUS_BACKLASH_STEPS.FOCUS_BACKLASH_VALUE")
[ "${reported%.*}" = 0 ] || echo "note: the focuser simulator reports a backlash of '$reported'"

# play, slope (px per step), start; best focus at 50000.
setprop "$CAMERA.SPARVEL_SIMULATION.BEST_FOCUS=50000"
while read -r play slope start; do
    setprop "$CAMERA.SPARVEL_SIMULATION.BACKLASH=$play"
    setprop "$CAMERA.SPARVEL_SIMULATION.SLOPE=$slope"
    focuser_to "$start"
    out=$("$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "$FOCUSER" \
        --autofocus --exposure 0.2 --json) || abort "play $play: status $?: $out"
    last=$(tail -1 <<<"$out")
    grep -q '"autofocus":"focused"' <<<"$last" || abort "play $play: $last"
    truth=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
    n=$(summary_value exposures "$last")
    measured=$(summary_value backlash_steps "$last")
    sigma=$(summary_value backlash_sigma_steps "$last")
    echo "play $play, slope $slope, start $start: true e $truth px after $n exposures," \
        "backlash measured $measured +- $sigma"
    awk -v e="$truth" 'BEGIN { exit !(e <= 0.05 && e >= -0.05) }' ||
        abort "play $play: the true focus error is $truth px"
    [ "$n" -le 8 ] || abort "play $play: $n exposures"
    near_play "$measured" "$play" || abort "play $play: measured $measured"
done <<'TABLE'
400 0.002 47000
800 -0.002 52400
TABLE

# Measured alone, in words: the focuser ends where it started.
setprop "$CAMERA.SPARVEL_SIMULATION.BACKLASH=600"
setprop "$CAMERA.SPARVEL_SIMULATION.SLOPE=0.002"
focuser_to 49000
out=$("$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --focuser "$FOCUSER" \
    --measure-backlash --exposure 0.2 --range 3000) || abort "measure: status $?: $out"
last=$(tail -1 <<<"$out")
echo "$last"
measured=$(sed -n 's/^backlash measured: \([0-9]*\) +- [0-9]* steps.*/\1/p' <<<"$last")
[ -n "$measured" ] || abort "measure: $last"
near_play "$measured" 600 || abort "measure: $measured steps for a play of 600"
[ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = 49000 ] ||
    abort "measure: the focuser was left at $(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")"
echo "PASS"
