#!/bin/bash
# The closed loop through Alpaca on the test server's absolute focuser and camera: from starts
# up to 3000 steps either side of best focus, with either sign of the slope and 400 steps of
# backlash, it ends focused with the true |e| within 0.05 px in few exposures. It never
# exposes while the focuser moves, never asks for more than maxincrement at once, never leaves
# start +- range; Ctrl-C halts the focuser at once and says "stopped".
source "$(dirname "$0")/alpaca_server.sh"
start_server
SERVER="127.0.0.1:$PORT"
settings "backlash=400"

autofocus() {
    "$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --focuser 0 --autofocus --exposure 0.2 \
        --backlash 400 --json "$@"
}
summary_value() { sed -n "s/.*\"$1\":\\([^,}]*\\).*/\\1/p" <<<"$2"; }
moves_within() { # LOW HIGH: every move the server was asked for
    truth moves | tr -d '[] ' | tr ',' '\n' | awk -v lo="$1" -v hi="$2" \
        'NF && ($1 < lo || $1 > hi) { bad = 1 } END { exit bad }'
}

exposures=()
# best focus, slope (px per step), start, largest single move
while read -r best slope start increment; do
    settings "best=$best&slope=$slope&maxincrement=$increment&position=$start&seed=$RANDOM"
    before=$(truth exposures)
    out=$(autofocus) || abort "start $start, slope $slope: status $?: $out"
    last=$(tail -1 <<<"$out")
    grep -q '"autofocus":"focused"' <<<"$last" || abort "start $start: $last"
    e=$(truth focus_error)
    n=$(summary_value exposures "$last")
    echo "best $best slope $slope start $start maxincrement $increment: true e $e px after $n exposures"
    awk -v e="$e" 'BEGIN { exit !(e <= 0.05 && e >= -0.05) }' ||
        abort "start $start, slope $slope: the true focus error is $e px"
    [ "$(summary_value start_position "$last")" = "$start" ] || abort "start position: $last"
    [ "$(truth exposed_while_moving)" = 0 ] || abort "an exposure began while the focuser moved"
    [ $(($(truth exposures) - before)) = "$n" ] || abort "the server counted other exposures"
    exposures+=("$n")
done <<'TABLE'
50000 0.002 47000 100000
50000 0.002 53000 100000
50000 -0.002 48200 100000
50000 -0.002 52400 100000
50000 0.003 49000 100000
50000 0.002 47000 700
TABLE
median=$(printf '%s\n' "${exposures[@]}" | sort -n | sed -n "$(((${#exposures[@]} + 1) / 2))p")
echo "median exposures: $median"
[ "$median" -le 7 ] || abort "the median run took $median exposures"

# Best focus 3000 steps away, the range 1500: the loop stops without leaving start +- range.
settings "best=50000&slope=0.002&maxincrement=100000&position=47000&clear_moves=1"
out=$(autofocus --range 1500)
status=$?
[ "$status" = 1 ] || abort "out of range: status $status: $out"
moves_within 45500 48500 || abort "out of range: a move left 47000 +- 1500: $(truth moves)"
echo "out of range: $(tail -1 <<<"$out")"

# Ctrl-C during a slow move: status 1, "stopped", the focuser halted and still.
settings "speed=400&position=47000"
"$SPARVEL_FOCUS" --alpaca "$SERVER" --camera 0 --focuser 0 --autofocus --exposure 0.2 \
    --backlash 400 --json >"$WORK/stop.out" 2>"$WORK/stop.err" &
loop=$!
for _ in $(seq 200); do
    grep -q '"exposure":1' "$WORK/stop.out" && [ "$(truth moving)" = True ] && break
    sleep 0.05
done
halts=$(truth halts)
signalled=$(now)
kill -INT "$loop"
wait "$loop"
status=$?
[ "$status" = 1 ] || abort "Ctrl-C: status $status, wanted 1 ($(cat "$WORK/stop.err"))"
elapsed_below "$signalled" "$(now)" 2 || abort "Ctrl-C: the loop did not stop at once"
grep -q '"autofocus":"stopped"' "$WORK/stop.out" || abort "Ctrl-C: $(cat "$WORK/stop.out")"
[ "$(truth halts)" -gt "$halts" ] || abort "Ctrl-C: the focuser was not halted"
[ "$(truth moving)" = False ] || abort "Ctrl-C: the focuser still moves"
settled=$(truth position)
sleep 1
[ "$(truth position)" = "$settled" ] || abort "Ctrl-C: the focuser moved on after the stop"
echo "Ctrl-C: halted at $settled"
echo "PASS"
