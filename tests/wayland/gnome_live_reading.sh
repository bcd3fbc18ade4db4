#!/usr/bin/env bash
# The live reading in a Wayland session, on headless GNOME (mutter) with PipeWire and the
# screen-cast portal: a native Wayland window shows a frame of known truth, the program runs
# over it through Xwayland with --focus-reading --log, the portal's dialog is answered as a
# user would through the accessibility interface, and the reading must give the truth, follow
# the picture, ask only once, and keep working with the guide drawn over the picture. Clicks go
# in through the compositor: one on a stroke, one on a see-through pixel.
#   gnome_live_reading.sh sparvel-mask-guide sparvel-make-frame sparvel-wayland-frame sparvel-focus
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
run_in_private_bus "$@"

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROGRAM=$1
MAKE_FRAME=$2
FRAME_CLIENT=$3
FOCUS_TOOL=$4
needs mutter Xwayland pipewire wireplumber pw-cli gdbus dbus-run-session xwininfo xprop xdotool /usr/libexec/xdg-desktop-portal \
    /usr/libexec/xdg-desktop-portal-gnome /usr/libexec/at-spi-bus-launcher
"$PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "$WL_NAME: python3-gi or gir1.2-atspi-2.0 missing; skipped"; exit $SKIP; }

W=1280
H=800
CX=$((W / 2))
CY=$((H / 2))
PHI=35
ERROR=1.25

start_desktop "${W}x${H}"
FRAME=$WL_TMP/frame.png
LOG=$WL_TMP/readings.csv
CLICKS=$WL_TMP/clicks
CONTROL=$WL_TMP/control
"$MAKE_FRAME" "$FRAME" width=300 height=300 crossingX=150 crossingY=150 phiCentral=$PHI \
    focusError=$ERROR stretch8Bit=1 gain=1 readNoise=5 >/dev/null || abort "cannot make the frame"
FILE_READING=$("$FOCUS_TOOL" --json "$FRAME" || true)
if [[ $FILE_READING == *'"message":"not measured yet"'* ]]; then
    echo "$WL_NAME: the measuring core reads nothing yet; skipped"
    exit $SKIP
fi

# The frame client, natively on Wayland, maximised over the whole virtual monitor.
: >"$CLICKS"
: >"$CONTROL"
start frame-client env QT_QPA_PLATFORM=wayland "$FRAME_CLIENT" "$FRAME" "$CLICKS" "$CONTROL"
wait_until 20 grep -q '^shown' "$WL_TMP/frame-client.log" || abort "the Wayland frame client did not show"
SHOWN=$(grep '^shown' "$WL_TMP/frame-client.log")
[ "$SHOWN" = "shown $W $H" ] || abort "the frame client is not maximised over the monitor: $SHOWN"

log_lines() { [ -f "$LOG" ] && wc -l <"$LOG" || echo 0; }
readings_after() {
    local from=$1 count=$2
    wait_until 30 eval '[ $(( $(log_lines) - from )) -ge '"$count"' ]' || return 1
    tail -n +"$((from + 1))" "$LOG" | head -n "$count"
}
median() {
    awk -F, -v c="$1" '$2 == "ok" { print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
ok_count() { awk -F, '$2 == "ok"' | wc -l; }

# start_program: the program as a user starts it in a Wayland session (it picks Xwayland).
APP_PID=
start_program() {
    rm -f "$LOG"
    start app "$PROGRAM" --focus-reading --log "$LOG"
    APP_PID=$LAST_PID
}
stop_program() {
    stop_pid "$APP_PID"
    APP_PID=
}

# ---- the first start: the desktop asks, the user declines -----------------------------------
start_program
"$PYTHON" "$HERE/answer_portal_dialog.py" cancel 40 >"$WL_TMP/dialog.log" 2>&1 ||
    abort "the portal's dialog did not come: $(tail -n 3 "$WL_TMP/dialog.log")"
wait_until 10 grep -q 'sharing the screen was declined' "$WL_TMP/app.log" &&
    pass "declining says so in one line: $(grep -m 1 'declined' "$WL_TMP/app.log")" ||
    fail "no word that sharing was declined"
wait_until 10 eval '[ "$(log_lines)" -ge 5 ]' || abort "no readings logged after declining"
check "declined: no number is read" eval '! tail -n +2 "$LOG" | cut -d, -f2 | grep -qv unreadable'
stop_program

# ---- the next start: the desktop asks again, the user shares the screen --------------------
start_program
"$PYTHON" "$HERE/answer_portal_dialog.py" share 40 >"$WL_TMP/dialog.log" 2>&1 ||
    abort "the portal's dialog was not answered: $(tail -n 3 "$WL_TMP/dialog.log")"
pass "the desktop asked to share the screen and the dialog was answered"
TOKEN_FILE=$XDG_CONFIG_HOME/sparvel-mask-guide/sparvel-mask-guide.conf
wait_until 10 grep -q 'restoreToken=' "$TOKEN_FILE" 2>/dev/null &&
    pass "the portal's restore token is kept in the user's settings" ||
    fail "no restore token was saved in $TOKEN_FILE"

# The first readings come before the first picture: judge ten from the first good one on.
first_ok() { grep -q ',ok,' "$LOG" 2>/dev/null; }
wait_until 30 first_ok || abort "no good reading in 30 s: $(tail -n 3 "$LOG" 2>/dev/null)"
BEFORE=$(readings_after "$(log_lines)" 10) || abort "fewer than 10 readings in 30 s"
OK=$(echo "$BEFORE" | ok_count)
[ "$OK" -ge 8 ] && pass "read the native window: $OK of 10 readings ok" ||
    abort "read the native window: only $OK of 10 ok: $(echo "$BEFORE" | cut -d, -f2 | sort | uniq -c | tr '\n' ' ')"
E=$(echo "$BEFORE" | median 3)
SIGMA=$(echo "$BEFORE" | median 4)
PHI_READ=$(echo "$BEFORE" | median 6)
X0=$(echo "$BEFORE" | median 10)
Y0=$(echo "$BEFORE" | median 11)
check "focus error $E px (sigma $SIGMA) is the truth $ERROR within 0.1 px" near "$E" "$ERROR" 0.1
check "central spike at $PHI_READ deg, truth $PHI, within 0.1 deg" near "$PHI_READ" "$PHI" 0.1
check "crossing at $X0,$Y0: the frame's crossing is at the monitor's centre $CX,$CY" \
    eval 'near "$X0" "$CX" 0.3 && near "$Y0" "$CY" 0.3'

# ---- the picture changes: the reading follows it ------------------------------------------
echo "shift 7 -4" >"$CONTROL"
# The frame client repaints and the capture catches up in their own time: wait until the
# latest reading's crossing has moved at all, then judge the ten after it.
last_x_moved() {
    tail -n 1 "$LOG" | awk -F, -v x0="$X0" '$2 == "ok" && $10 - x0 >= 5 && $10 - x0 <= 9 { found = 1 }
        END { exit !found }'
}
wait_until 30 last_x_moved || abort "the reading did not follow the moved picture"
MOVED=$(readings_after "$(log_lines)" 10) || abort "the reading stopped after the picture moved"
X1=$(echo "$MOVED" | median 10)
Y1=$(echo "$MOVED" | median 11)
check "the picture moved by (7, -4): the crossing moved from $X0,$Y0 to $X1,$Y1" \
    eval 'near "$(awk -v a="$X1" -v b="$X0" "BEGIN{print a-b}")" 7 0.1 &&
          near "$(awk -v a="$Y1" -v b="$Y0" "BEGIN{print a-b}")" -4 0.1'
echo "shift 0 0" >"$CONTROL"

# ---- clicks through the compositor -----------------------------------------------------------
# Points of the default guide: the centre line (vertical at start) above the centre, a
# see-through pixel inside the tick circle, and one beside the overlay's square altogether.
STROKE="$((CX - 1)),$((CY - 80))"
SEE_THROUGH="$((CX - 40)),$((CY + 40))"
BESIDE="100,$CY"
click() {
    "$PYTHON" "$HERE/mutter_pointer.py" "$@" >>"$WL_TMP/pointer.log" 2>&1 ||
        abort "cannot click through mutter's remote desktop: $(tail -n 3 "$WL_TMP/pointer.log")"
}
clicks_at() { grep -c press "$CLICKS" || true; }
# Presses the native window got within 2 px of X,Y (it is maximised, so its coordinates are
# the monitor's).
presses_near() {
    awk -v x="${1%,*}" -v y="${1#*,}" '$1 == "press" && ($2 - x) ^ 2 <= 4 && ($3 - y) ^ 2 <= 4' \
        "$CLICKS" | wc -l
}
# The visible window of that exact name: the reading window's class names the program too.
x_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
top_window() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*[ #] *\(0x[0-9a-f]*\)$/\1/p'; }
same_window() { [ -n "$1" ] && [ -n "$2" ] && [ $(($1)) -eq $(($2)) ]; }
overlay_viewable() { xwininfo -id "$OVERLAY" | grep -q IsViewable; }
OVERLAY=$(x_window "$(basename "$PROGRAM")")
PANEL=$(x_window "Control Panel")
[ -n "$OVERLAY" ] && [ -n "$PANEL" ] || abort "the guide's windows are not on Xwayland"

: >"$CLICKS"
# The guide is on top while nothing beneath has been clicked: the strokes and see-through
# pixels first. A click that reaches the native window raises it over the guide, as a click
# on any program beneath does in an X11 session. Each check waits for what the click does;
# what a click did not do is judged once a later click has arrived, the compositor handing
# them on in order.
click "$STROKE"
check "a click on a stroke activates the guide" wait_until 20 eval 'same_window "$(active_window)" "$OVERLAY"'
click "$SEE_THROUGH"
click "$BESIDE"
wait_until 20 eval '[ "$(presses_near "$BESIDE")" -eq 1 ]' &&
    pass "a click beside the guide reaches the native window" ||
    abort "a click beside the guide did not reach the native window: clicks cannot be tested"
check "a click on a stroke is caught by the guide: the native window got nothing" \
    eval '[ "$(presses_near "$STROKE")" -eq 0 ]'
if [ "$(presses_near "$SEE_THROUGH")" -eq 1 ]; then
    pass "a click on a see-through pixel reaches the native window beneath"
else
    known "a click on a see-through pixel does not reach the native window beneath: mutter keeps it from native Wayland windows"
    # The way round it: the panel's Hide guide button, only in such a session.
    panel_on_top() { same_window "$(active_window)" "$PANEL" && same_window "$(top_window)" "$PANEL"; }
    raise_panel() {
        xdotool windowactivate "$PANEL" 2>/dev/null || true
        wait_until 20 panel_on_top || abort "the panel could not be raised: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    }
    read -r PX PY PW PH < <(xwininfo -id "$PANEL" | awk '/Absolute upper-left X/ {x=$NF}
        /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    BUTTON="$((PX + PW / 2)),$((PY + PH - 10))"
    PLACE=$(xwininfo -id "$OVERLAY" | awk '/Absolute upper-left/ {printf "%s ", $NF}')
    BEFORE_HIDING=$(clicks_at)
    raise_panel
    click "$BUTTON"
    wait_until 20 eval '! overlay_viewable' &&
        pass "Hide guide takes the guide away" || fail "Hide guide left the guide shown"
    check "the Hide guide button is on the panel, and the panel was not clicked through" \
        eval '[ "$(clicks_at)" -eq "$BEFORE_HIDING" ]'
    click "$SEE_THROUGH"
    check "with the guide hidden, the click reaches the native window" \
        wait_until 20 eval '[ "$(clicks_at)" -eq $((BEFORE_HIDING + 1)) ]'
    raise_panel
    click "$BUTTON"
    wait_until 20 overlay_viewable && pass "Show guide brings it back" || fail "the guide did not come back"
    place() { xwininfo -id "$OVERLAY" | awk '/Absolute upper-left/ {printf "%s ", $NF}'; }
    check "the guide comes back where it was ($PLACE)" wait_until 20 eval '[ "$(place)" = "$PLACE" ]'
fi

# ---- the start after that: no dialog, the saved token is used -------------------------------------
stop_program
start_program
if "$PYTHON" "$HERE/answer_portal_dialog.py" present 5 >>"$WL_TMP/dialog.log" 2>&1; then
    fail "the desktop asked again although a restore token was kept"
else
    pass "the second start asks nothing: the restore token was used"
fi
wait_until 30 first_ok || abort "no good reading after the start with the token"
AGAIN=$(readings_after "$(log_lines)" 10) || abort "the reading stopped after the start with the token"
OK=$(echo "$AGAIN" | ok_count)
check "the start with the token reads the native window: $OK of 10 readings ok" eval '[ "$OK" -ge 8 ]'

# ---- PipeWire goes away under a running cast: one clear line -----------------------------------
stop_pid "$PIPEWIRE_PID"
wait_until 15 grep -q 'Capture stopped' "$WL_TMP/app.log" &&
    pass "the stream's end is told: $(grep -m 1 'Capture stopped' "$WL_TMP/app.log")" ||
    fail "the cast ended without a word"
check "the program goes on without the cast" kill -0 "$APP_PID"
stop_program
finish
