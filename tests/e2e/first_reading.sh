#!/usr/bin/env bash
# A new user's first start in the reading mode, on a real X server: a frame of known truth is
# shown at 100, 200 and 400 % with the star a few pixels off the guide's centre, and
# `--focus-reading` is started with everything at its defaults. The panel and the reading
# window must open clear of what is read, the overlay where it always opens, and the first
# reading must be a number within its uncertainty of the truth on the screen's scale. Then,
# at 200 %, the causes that can be made on a screen: no star under the guide, the panel over
# the pattern, faint spikes; the sound switch (remembered) and the turn-direction teach.
# Screenshots of each state go to the artifacts.
#   first_reading.sh sparvel-mask-guide sparvel-make-frame sparvel-show-frame
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

MAKE_FRAME=$2
SHOW_FRAME=$3
unset XDG_SESSION_TYPE
export XDG_CONFIG_HOME=$E2E_TMP/config

CX=960
CY=540
# The guide put on the star by hand: a few pixels off.
DX=6
DY=-5
ERROR=1.0
LOG=$E2E_TMP/readings.csv

# frame NAME ARGS...: a 300 x 300 frame of the pattern as a capture program shows it.
frame() {
    local name=$1
    shift
    "$MAKE_FRAME" "$E2E_TMP/$name.png" width=300 height=300 crossingX=150 crossingY=150 \
        phiCentral=35 stretch8Bit=1 gain=1 readNoise=5 "$@" >/dev/null || abort "cannot make $name"
}

# zoomed NAME PERCENT: the frame as a viewer shows it at that zoom, pixels repeated, cut to
# what fits on the screen around the star.
zoomed() {
    convert "$E2E_TMP/$1.png" -filter point -resize "$2%" -gravity center -crop 1000x1000+0+0 +repage \
        "$E2E_TMP/$1-$2.png"
    echo "$E2E_TMP/$1-$2.png"
}

show_frame() {
    local picture=$1 w h
    read -r w h < <(identify -format '%w %h\n' "$picture")
    show_star_frame "$SHOW_FRAME" "$picture" $((CX + DX - w / 2)) $((CY + DY - h / 2))
}

# readings_after LINE COUNT: waits for COUNT readings logged after line LINE; prints them.
readings_after() {
    local from=$1 count=$2
    wait_until 20 eval '[ $(( $(log_lines) - from )) -ge '"$count"' ]' || return 1
    tail -n +"$((from + 1))" "$LOG" | head -n "$count"
}

# The cause most of these readings give.
usual_cause() { awk -F, '{ print $12 }' | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }'; }
# A change on the screen is waited for in the log (its last line, the screen as the reading
# last saw it), so that the readings judged after it are of the new picture. The bound only
# keeps a failure short; what is judged is the readings that follow.
last_cause_is() { [ "$(tail -n 1 "$LOG" 2>/dev/null | awk -F, '{ print $12 }')" = "$1" ]; }

near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

start_reading() {
    rm -f "$LOG"
    start_focus_reading "$LOG"
}

end_reading() {
    wmctrl -i -c "$PANEL"
    wait_exit 10
    APP_PID=
}

# clear_of_square WINDOW SIDE: the window's frame covers nothing of the square of that side
# around the guide's centre.
clear_of_square() {
    local x y w h l r t b half=$(($2 / 2))
    read -r x y < <(client_pos "$1")
    read -r w h < <(client_size "$1")
    read -r l r t b < <(frame_extents "$1")
    x=$((x - l)) y=$((y - t)) w=$((w + l + r)) h=$((h + t + b))
    [ $((x + w)) -le $((CX - half)) ] || [ "$x" -ge $((CX + half)) ] ||
        [ $((y + h)) -le $((CY - half)) ] || [ "$y" -ge $((CY + half)) ]
}

start_x 1920x1080
trap 'rc=$?; stop_pid "$FRAME_PID"; (exit $rc); cleanup' EXIT
frame star focusError=$ERROR

# ---- the first start at each zoom -------------------------------------------------------------
for zoom in 100 200 400; do
    show_frame "$(zoomed star $zoom)"
    start_reading
    read -r ox oy < <(client_pos "$OVERLAY")
    read -r ow oh < <(client_size "$OVERLAY")
    check "$zoom %: the overlay opens centred, as without the option" \
        eval '[ $((ox + ow / 2)) -eq $CX ] && [ $((oy + oh / 2)) -eq $CY ]'
    check "$zoom %: the Control Panel covers nothing of what is read" clear_of_square "$PANEL" 800
    check "$zoom %: Focus Reading covers nothing of what is read" clear_of_square "$READING" 800
    FIRST=$(readings_after 1 3) || abort "$zoom %: no readings"
    read -r status e sigma < <(echo "$FIRST" | head -n1 | awk -F, '{ print $2, $3, $4 }')
    truth=$(awk -v e=$ERROR -v z=$zoom 'BEGIN { print e * z / 100 }')
    tolerance=$(awk -v s="${sigma:-0}" 'BEGIN { t = 3 * s; print (t > 0.05) ? t : 0.05 }')
    check "$zoom %: the first reading is a number ($status)" eval '[ "$status" = ok ]'
    check "$zoom %: it is $e +- $sigma px, the truth on the screen $truth within $tolerance" \
        near "${e:-99}" "$truth" "$tolerance"
    screenshot
    save_shot "first-reading-$zoom" >/dev/null
    end_reading
done

# ---- causes, at 200 % -------------------------------------------------------------------------
show_frame "$(zoomed star 200)"
start_reading
readings_after 1 3 >/dev/null || abort "no readings at 200 %"

xdotool windowmove "$STAR_FRAME" 1500 700
wait_until 30 last_cause_is star_not_under_centre || true
CAUSE=$(readings_after "$(log_lines)" 5 | usual_cause)
check "the star moved off the guide: $CAUSE" eval '[ "$CAUSE" = star_not_under_centre ]'
screenshot
save_shot cause-star-not-under-centre >/dev/null
xdotool windowmove "$STAR_FRAME" $((CX + DX - 300)) $((CY + DY - 300))

# The panel where it opens without the option: beside the centre, over the pattern.
xdotool windowmove "$PANEL" 960 360
wait_until 30 last_cause_is covered_by_window || true
CAUSE=$(readings_after "$(log_lines)" 5 | usual_cause)
check "the panel over the pattern is named: $CAUSE" eval '[ "$CAUSE" = covered_by_window ]'
screenshot
save_shot cause-covered-by-panel >/dev/null
xdotool windowmove "$PANEL" 12 40
sleep 0.5

frame faint focusError=$ERROR spikePeak=20 stretchBlack=480 stretchWhite=700
show_frame "$(zoomed faint 200)"
wait_until 30 last_cause_is spikes_too_faint || true
CAUSE=$(readings_after "$(log_lines)" 5 | usual_cause)
check "faint spikes: $CAUSE" eval '[ "$CAUSE" = spikes_too_faint ]'
screenshot
save_shot cause-spikes-too-faint >/dev/null

# ---- the sound switch, remembered -------------------------------------------------------------
show_frame "$(zoomed star 200)"
xdotool windowactivate --sync "$READING" 2>/dev/null || xdotool windowfocus "$READING"
wait_until 20 eval 'same_window "$(active_window)" "$READING"' || abort "Focus Reading could not be activated"
xdotool key alt+s
check "the switch is remembered" \
    wait_until 20 grep -q 'sound=true' "$XDG_CONFIG_HOME/Sparvel/sparvel-mask-guide.conf"
check "the program goes on with the sound switched on" app_running
screenshot
save_shot sound-on >/dev/null

# ---- which way to turn ------------------------------------------------------------------------
readings_after "$(log_lines)" 5 >/dev/null
xdotool key alt+w
sleep 0.3
screenshot
save_shot teach-asks >/dev/null
# "Turning inward" here makes the error grow by 0.8 px on the frame: 1.6 on the screen.
frame inward focusError=1.8
show_frame "$(zoomed inward 200)"
sleep 1.5
screenshot
save_shot teach-learned >/dev/null
AFTER=$(readings_after "$(log_lines)" 5)
check "readings go on after the teach" eval '[ "$(echo "$AFTER" | awk -F, "\$2 == \"ok\"" | wc -l)" -ge 4 ]'
end_reading
check "closing the panel still ends the program" eval '[ "$EXIT_STATUS" = 0 ]'

# Started again, the sound is on from the start.
start_reading
check "the program starts with the remembered sound" app_running
end_reading

finish
