#!/usr/bin/env bash
# The live focus reading on a real X server: a window shows a frame of known truth under the
# overlay, the program started with --focus-reading --log reads it, follows the picture when it
# moves, turns the guide onto the central spike, gives no number without a pattern, and goes on
# as the plain guide once "Focus Reading" is closed.
#   live_reading.sh sparvel-mask-guide sparvel-make-frame sparvel-show-frame sparvel-focus
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

MAKE_FRAME=$2
SHOW_FRAME=$3
FOCUS_TOOL=$4
SKIP=77
unset XDG_SESSION_TYPE

# The overlay's centre at 1920 x 1080, where the star goes.
CX=960
CY=540
PHI=35
ERROR=1.25
FRAME=$E2E_TMP/frame.png
BLANK=$E2E_TMP/blank.png
LOG=$E2E_TMP/readings.csv

"$MAKE_FRAME" "$FRAME" width=300 height=300 crossingX=150 crossingY=150 phiCentral=$PHI \
    focusError=$ERROR stretch8Bit=1 gain=1 readNoise=5 >"$E2E_TMP/truth.json" ||
    abort "cannot make the test frame"
"$MAKE_FRAME" "$BLANK" width=300 height=300 spikePeak=0 corePeak=0 stretch8Bit=1 \
    stretchWhite=700 gain=1 readNoise=5 >/dev/null || abort "cannot make the blank frame"

# The measuring core must read the frame as a file before it can read it on the screen.
FILE_READING=$("$FOCUS_TOOL" --json "$FRAME" || true)
if [[ $FILE_READING == *'"message":"not measured yet"'* ]]; then
    echo "$E2E_NAME: the measuring core reads nothing yet; skipped"
    exit $SKIP
fi

show_frame() { show_star_frame "$SHOW_FRAME" "$@"; }


# readings_after LINE COUNT: waits for COUNT readings logged after line LINE; prints them.
readings_after() {
    local from=$1 count=$2
    wait_until 20 eval '[ $(( $(log_lines) - from )) -ge '"$count"' ]' || return 1
    tail -n +"$((from + 1))" "$LOG" | head -n "$count"
}

# median COLUMN: the median of a CSV column over the lines on stdin with status ok.
median() {
    awk -F, -v c="$1" '$2 == "ok" { print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

# The last line of the log: the screen as the reading last saw it. A change on the screen is
# waited for there, so that the readings judged after it are of the new picture.
last_reading() { tail -n 1 "$LOG" 2>/dev/null; }
# last_x_within X0 LOW HIGH: the last reading is a number, its crossing LOW to HIGH px right of X0.
last_x_within() {
    last_reading | awk -F, -v x0="$1" -v lo="$2" -v hi="$3" \
        '$2 == "ok" && $10 - x0 >= lo && $10 - x0 <= hi { found = 1 } END { exit !found }'
}
last_not_ok() { last_reading | awk -F, '$2 != "ok" && $2 != "status" { found = 1 } END { exit !found }'; }

start_x 1920x1080
trap 'rc=$?; stop_pid "$FRAME_PID"; (exit $rc); cleanup' EXIT
show_frame "$FRAME" $((CX - 150)) $((CY - 150))

"$PROGRAM" --focus-reading --log "$LOG" >"$APP_LOG" 2>&1 &
APP_PID=$!
wait_until 15 windows_ready || abort "the guide's windows did not appear"
wait_until 10 guide_drawn || abort "the guide was never drawn"
READING=$(find_client "Focus Reading")
wait_until 10 eval '[ -n "$(find_client "Focus Reading")" ]' || abort "no Focus Reading window"
READING=$(find_client "Focus Reading")
check "the Focus Reading window is shown" is_viewable "$READING"

# ---- the frame under the guide is read ----------------------------------------------------
sleep 1
BEFORE=$(readings_after "$(log_lines)" 10) || abort "fewer than 10 readings in 20 s"
OK=$(echo "$BEFORE" | awk -F, '$2 == "ok"' | wc -l)
[ "$OK" -ge 8 ] && pass "read the frame: $OK of 10 readings ok" ||
    abort "read the frame: only $OK of 10 readings ok: $(echo "$BEFORE" | cut -d, -f2 | sort | uniq -c | tr '\n' ' ')"
E=$(echo "$BEFORE" | median 3)
SIGMA=$(echo "$BEFORE" | median 4)
PHI_READ=$(echo "$BEFORE" | median 6)
X0=$(echo "$BEFORE" | median 10)
Y0=$(echo "$BEFORE" | median 11)
check "focus error $E px (sigma $SIGMA) is the truth $ERROR within 0.1 px" near "$E" "$ERROR" 0.1
check "central spike at $PHI_READ deg, truth $PHI, within 0.1 deg" near "$PHI_READ" "$PHI" 0.1
check "crossing at $X0,$Y0 on the screen: the frame's crossing is at $CX,$CY" \
    eval 'near "$X0" "$CX" 0.3 && near "$Y0" "$CY" 0.3'

# ---- moving the picture moves what is read ------------------------------------------------
xdotool windowmove "$STAR_FRAME" $((CX - 150 + 7)) $((CY - 150 - 4))
wait_until 30 last_x_within "$X0" 5 9 || abort "the reading did not follow the moved picture"
MOVED=$(readings_after "$(log_lines)" 10) || abort "the reading stopped after the picture moved"
X1=$(echo "$MOVED" | median 10)
Y1=$(echo "$MOVED" | median 11)
check "the picture moved by (7, -4): the crossing moved from $X0,$Y0 to $X1,$Y1" \
    eval 'near "$(awk -v a="$X1" -v b="$X0" "BEGIN{print a-b}")" 7 0.1 &&
          near "$(awk -v a="$Y1" -v b="$Y0" "BEGIN{print a-b}")" -4 0.1'
xdotool windowmove "$STAR_FRAME" $((CX - 150)) $((CY - 150))
wait_until 30 last_x_within "$X0" -2 2 || abort "the reading did not follow the picture back"

# ---- "Turn guide onto spike" ----------------------------------------------------------------
xdotool windowactivate --sync "$READING" 2>/dev/null || xdotool windowfocus "$READING"
wait_until 20 eval 'same_window "$(active_window)" "$READING"' || abort "Focus Reading could not be activated"
xdotool key alt+t
# Probes along the central spike, on the side of the centre that the panel leaves free; the
# guide turns once the key is handled, so the screen is looked at until it has.
centre_line_on_spike() {
    local r x y
    screenshot
    on_line=0
    for r in -25 -40 -55 -70 -85 -100; do
        x=$(awk -v r=$r -v p=$PHI -v c=$CX 'BEGIN { printf "%d", c + r * cos(p * atan2(0, -1) / 180) }')
        y=$(awk -v r=$r -v p=$PHI -v c=$CY 'BEGIN { printf "%d", c + r * sin(p * atan2(0, -1) / 180) }')
        has_colour_near "$x" "$y" FF0000 2 && on_line=$((on_line + 1))
    done
    [ "$on_line" -eq 6 ]
}
wait_until 20 centre_line_on_spike || true
save_shot turned >/dev/null
[ "$on_line" -eq 6 ] && pass "the guide's centre line lies along the central spike" ||
    fail "the centre line is off the central spike: $on_line of 6 probes red"
# The centre line now lies over the central spike; its pixels are left out of the reading.
TURNED=$(readings_after "$(log_lines)" 10) || abort "the reading stopped after turning the guide"
E2=$(echo "$TURNED" | median 3)
check "with the centre line over the spike the reading is $E2 px, as before ($E px)" \
    near "$E2" "$E" "$(awk -v s="$SIGMA" 'BEGIN { print (3 * s > 0.05) ? 3 * s : 0.05 }')"

# ---- no pattern, no number ----------------------------------------------------------------
show_frame "$BLANK" $((CX - 150)) $((CY - 150))
wait_until 30 last_not_ok || abort "the reading did not see the blank frame"
BLANK_READINGS=$(readings_after "$(log_lines)" 10) || abort "the reading stopped on the blank frame"
check "a frame without a pattern gives no number" \
    eval '[ -z "$(echo "$BLANK_READINGS" | awk -F, "\$2 == \"ok\" || \$3 != \"\"")" ]'

# ---- closing "Focus Reading" ----------------------------------------------------------------
screenshot
GUIDE_BEFORE=$(convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop 300x300+810+390 rgb:- | md5sum)
wmctrl -i -c "$READING"
wait_until 10 eval '! is_viewable "$READING"' && pass "Focus Reading closes" || fail "Focus Reading did not close"
sleep 0.5
LINES=$(log_lines)
sleep 1
check "no reading is logged once it is closed" eval '[ "$(log_lines)" -eq "$LINES" ]'
check "the program goes on" app_running
check "overlay and panel are still shown" eval 'is_viewable "$OVERLAY" && is_viewable "$PANEL"'
screenshot
GUIDE_AFTER=$(convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop 300x300+810+390 rgb:- | md5sum)
check "the guide looks as it did" eval '[ "$GUIDE_BEFORE" = "$GUIDE_AFTER" ]'
wmctrl -i -c "$PANEL"
wait_exit 10
check "closing the panel still ends the program" eval '[ "$EXIT_STATUS" = 0 ]'

finish
