#!/usr/bin/env bash
# The reading window's INDI source on a real X server, against the real indiserver, its
# focuser simulator and the mask simulator: a person picks "INDI camera", types the server,
# chooses the devices and reads the camera's frames; Stop during a run of "Focus automatically"
# halts the focuser where it is, and a whole run, told nothing of the focuser's 400 steps of
# play (the simulator reports 0), measures the play, leaves the optics in focus and its
# readings shown; the measured play is remembered.
# Screenshots to look at: camera-chosen (no word of the screen), focused (the loop's last
# reading, its mean and plot, well after the loop ended).
#   indi_window.sh sparvel-mask-guide indi_sparvel_mask_simulator
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

TEST_CAMERA=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
CAMERA="Sparvel Mask Simulator"
FOCUSER="Focuser Simulator"
LOG=$E2E_TMP/readings.csv
SERVER_PID=
PORT=
unset XDG_SESSION_TYPE
export XDG_CONFIG_HOME=$E2E_TMP/config

if ! command -v indiserver >/dev/null || ! command -v indi_simulator_focus >/dev/null; then
    echo "SKIP: indiserver and indi_simulator_focus (Debian's indi-bin) are not installed"
    exit 77
fi

getprop() { indi_getprop -1 -p "$PORT" -t 3 "$1" 2>/dev/null; }
setprop() { indi_setprop -p "$PORT" "$1" >/dev/null 2>&1; }

drivers_answer() {
    kill -0 "$SERVER_PID" 2>/dev/null || return 1
    [ -n "$(getprop "$FOCUSER.CONNECTION.CONNECT")" ] &&
        [ -n "$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")" ]
}

# On a port nobody uses, HOME in the temporary folder; another port when one is taken.
start_server() {
    local _
    mkdir -p "$E2E_TMP/indi"
    for _ in 1 2 3 4 5; do
        PORT=$(test_port)
        (exec </dev/null; cd "$E2E_TMP/indi" && HOME="$E2E_TMP/indi" exec indiserver -p "$PORT" \
            -u "$E2E_TMP/indi/socket" indi_simulator_focus "$TEST_CAMERA") >"$E2E_TMP/server.log" 2>&1 &
        SERVER_PID=$!
        wait_until 10 drivers_answer && return 0
        stop_pid "$SERVER_PID"
        SERVER_PID=
    done
    abort "indiserver did not start: $(tail -n 5 "$E2E_TMP/server.log")"
}

focuser_at_rest() {
    [ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = "$1" ] &&
        [ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION._STATE")" = Ok ]
}

focuser_to() {
    setprop "$FOCUSER.CONNECTION.CONNECT=On"
    setprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION=$1"
    wait_until 20 focuser_at_rest "$1" || abort "the focuser did not reach $1"
}

# Lines of frames read: the line that says the reading stopped is none.
frame_lines() { awk -F, 'NR > 1 && $2 != "stopped"' "$LOG" 2>/dev/null | wc -l; }
ok_lines_after() { tail -n +"$(($1 + 1))" "$LOG" 2>/dev/null | awk -F, '$2 == "ok"'; }
abs_within() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v <= t && -v <= t) }'; }

# key KEYS...: to the reading window, as typed.
key() {
    xdotool windowactivate --sync "$READING" 2>/dev/null || xdotool windowfocus "$READING"
    xdotool key --clearmodifiers "$@"
}

# press_until SECONDS KEY COMMAND...: presses KEY every half second until the command holds,
# as a person presses a button again once it is enabled.
press_until() {
    local seconds=$1 keys=$2 i
    shift 2
    for i in $(seq 1 $((seconds * 2))); do
        "$@" && return 0
        key "$keys"
        sleep 0.5
    done
    "$@"
}

start_x 1920x1080
# errexit off first: "(exit $rc)" would otherwise end the trap before cleanup on a failure.
trap 'rc=$?; set +e; stop_pid "$SERVER_PID"; (exit $rc); cleanup' EXIT
start_server
setprop "$CAMERA.SPARVEL_SIMULATION.BEST_FOCUS=50000"
setprop "$CAMERA.SPARVEL_SIMULATION.SLOPE=0.002"
setprop "$CAMERA.SPARVEL_SIMULATION.BACKLASH=400"
focuser_to 47000

start_focus_reading "$LOG"
screenshot
save_shot screen-source >/dev/null

# ---- the camera as the source ---------------------------------------------------------------
SCREEN_SOURCE_SIZE=$(client_size "$READING")
key alt+i
# The camera's settings open beside the reading: typed before they show, the keys would be lost.
wait_until 10 eval '[ "$(client_size "$READING")" != "$SCREEN_SOURCE_SIZE" ]' ||
    abort "choosing the INDI camera showed no settings"
sleep 0.3
screenshot
save_shot camera-chosen >/dev/null
key alt+v ctrl+a
xdotool type --delay 20 "localhost:$PORT"
key Return
key alt+x ctrl+a
xdotool type --delay 20 "0.2"
key Tab
# The devices are listed once the server has answered: Start reading is enabled then.
FROM=$(log_lines)
press_until 30 alt+r eval '[ -n "$(ok_lines_after $FROM)" ]' ||
    abort "no reading of the camera's frames within 30 s"
wait_until 30 eval '[ "$(ok_lines_after $FROM | wc -l)" -ge 5 ]' || abort "fewer than 5 readings"
screenshot
save_shot camera-reading >/dev/null
TRUTH=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
READ=$(ok_lines_after "$FROM" | tail -n 5 | awk -F, '{ print $3 }' | sort -g | sed -n 3p)
check "the camera's frames are read: e $READ px, the optics' truth $TRUTH px" \
    abs_within "$(awk -v a="$READ" -v b="$TRUTH" 'BEGIN { print a - b }')" 0.3

# ---- Stop halts the loop and the focuser at once ---------------------------------------------
# Before any run, so that the loop has to measure the slope and moves on after its first reading.
FROM=$(log_lines)
key alt+f
wait_until 30 eval '[ "$(log_lines)" -gt "$FROM" ]' || abort "the loop read nothing"
key alt+o
wait_until 20 eval '[ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION._STATE")" != Busy ]' ||
    fail "the focuser still moves after Stop"
SETTLED=$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")
LINES=$(frame_lines)
sleep 2
check "after Stop the focuser stays at $SETTLED" \
    eval '[ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")" = "$SETTLED" ]'
check "after Stop nothing more is exposed ($LINES frames read in all)" \
    eval '[ "$(frame_lines)" -eq "$LINES" ]'
TRUTH=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
check "stopped early, out of focus (true e $TRUTH px)" eval '! abs_within "$TRUTH" 0.5'
screenshot
save_shot stopped >/dev/null

# ---- Focus automatically ---------------------------------------------------------------------
focuser_to 47000
FROM=$(log_lines)
key alt+f
# Done when the optics are in focus and neither the focuser nor the camera is busy, the last
# reading within the loop's tolerance.
loop_done() {
    local truth
    truth=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
    [ -n "$truth" ] && abs_within "$truth" 0.05 &&
        [ "$(getprop "$FOCUSER.ABS_FOCUS_POSITION._STATE")" = Ok ] &&
        [ "$(getprop "$CAMERA.CCD_EXPOSURE._STATE")" != Busy ] &&
        [ -n "$(ok_lines_after "$FROM")" ] &&
        abs_within "$(ok_lines_after "$FROM" | tail -n 1 | cut -d, -f3)" 0.1
}
if wait_until 120 loop_done; then
    pass "Focus automatically: the optics' true e is $(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR") px"
else
    fail "Focus automatically did not end focused: true e $(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR") px"
fi
# Longer than a reading of the camera's frames stays current: the loop's last one stays shown.
sleep 9
screenshot
save_shot focused >/dev/null
READINGS=$(tail -n +"$((FROM + 1))" "$LOG" | wc -l)
POSITION=$(getprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")
echo "$E2E_NAME: the loop left the focuser at $POSITION after $READINGS readings"
check "at most 8 exposures, the play measured among them ($READINGS readings logged)" \
    eval '[ "$READINGS" -le 8 ]'
SETTINGS=$XDG_CONFIG_HOME/Sparvel/sparvel-mask-guide.conf
REMEMBERED=$(sed -n 's/^Focuser.*Simulator=\([0-9]*\).*/\1/p' "$SETTINGS" 2>/dev/null)
echo "$E2E_NAME: backlash remembered: $(grep 'Simulator=' "$SETTINGS" 2>/dev/null)"
check "the measured play is remembered: $REMEMBERED steps for 400" \
    eval '[ -n "$REMEMBERED" ] && awk -v m="$REMEMBERED" "BEGIN { exit !(m >= 340 && m <= 460) }"'

# Reading again after the loop: the frames read in focus.
FROM=$(log_lines)
press_until 20 alt+r eval '[ "$(ok_lines_after $FROM | wc -l)" -ge 3 ]' || fail "no reading after the loop"
LAST=$(ok_lines_after "$FROM" | tail -n 3 | awk -F, '{ print $3 }' | sort -g | sed -n 2p)
check "read after the loop: e $LAST px, within 0.1 px" abs_within "$LAST" 0.1
screenshot
save_shot reading-after-loop >/dev/null
key alt+o

# ---- back to the screen ----------------------------------------------------------------------
key alt+g
check "the program goes on" app_running
wmctrl -i -c "$PANEL"
wait_exit 10
check "closing the panel still ends the program" eval '[ "$EXIT_STATUS" = 0 ]'
finish
