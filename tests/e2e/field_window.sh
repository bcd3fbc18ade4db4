#!/usr/bin/env bash
# The reading window's "Field map" on a real X server, against the real indiserver and the
# mask simulator's star field: with the choice on, each frame's map is shown in a "Field Map"
# window beside the reading; two screws are learnt from the maps (the simulator's tilt changed as a screw would
# change it, a frame taken, "Learn from this frame") and the turns to square are offered.
# Served, the window's latest map is at /api/v1/field as sparvel-focus --field gives it.
# Screenshots to look at: field-map (the map's picture and its words), field-learnt (the two
# screws learnt and the turns to square).
#   field_window.sh sparvel-mask-guide indi_sparvel_mask_simulator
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

frame_lines() { awk -F, 'NR > 1 && $2 != "stopped"' "$LOG" 2>/dev/null | wc -l; }
# The frames read from the camera reach n.
frames_reach() { [ "$(frame_lines)" -ge "$1" ]; }

key() { key_to "$READING" "$@"; }
key_to() { # WINDOW KEYS...
    local window=$1
    shift
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --clearmodifiers "$@"
}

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

# The share of a window's pixels that are clearly red or clearly blue: the map's shading and
# dots; the windows' own colours are greys.
map_colour_share() {
    local x y w h
    read -r x y < <(client_pos "$1")
    read -r w h < <(client_size "$1" | tr 'x' ' ')
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "${w}x${h}+${x}+${y}" \
        -fx '(abs(r-b) > 0.12) ? 1 : 0' -format '%[fx:mean]' info:
}

# A turn of a screw as the sensor feels it: the simulator's tilt set to X, Y (px per 1000 px).
tilt_is() {
    awk -v x="$(getprop "$CAMERA.SPARVEL_FIELD.TILT_X")" -v y="$(getprop "$CAMERA.SPARVEL_FIELD.TILT_Y")" \
        -v wx="$1" -v wy="$2" 'BEGIN { exit !(x != "" && (x - wx) ^ 2 + (y - wy) ^ 2 < 1e-8) }'
}
tilt_to() {
    setprop "$CAMERA.SPARVEL_FIELD.TILT_X=$1;TILT_Y=$2"
    wait_until 10 tilt_is "$1" "$2" ||
        abort "the simulator's tilt was not set"
}

start_x 1920x1080
trap 'rc=$?; set +e; stop_pid "$SERVER_PID"; (exit $rc); cleanup' EXIT
start_server
setprop "$CAMERA.SPARVEL_SIMULATION.JITTER=0"
setprop "$FOCUSER.CONNECTION.CONNECT=On"
setprop "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION=50200"
wait_until 20 focuser_at_rest 50200 || abort "the focuser did not reach 50200"
setprop "$CAMERA.SPARVEL_FIELD.STARS=16"
tilt_to 0.5 -0.3

HTTP=$(test_port)
start_focus_reading "$LOG" --serve "$HTTP"
SCREEN_SOURCE_SIZE=$(client_size "$READING")
key alt+i
wait_until 10 eval '[ "$(client_size "$READING")" != "$SCREEN_SOURCE_SIZE" ]' ||
    abort "choosing the INDI camera showed no settings"
sleep 0.3
screenshot
check "without the field choice no map is shown" \
    awk -v s="$(map_colour_share "$READING")" 'BEGIN { exit !(s < 0.002) }'
key alt+v ctrl+a
xdotool type --delay 20 "localhost:$PORT"
key Return
key alt+x ctrl+a
xdotool type --delay 20 "0.5"
key Tab
key alt+m # Field map
N=$(frame_lines)
press_until 30 alt+r frames_reach $((N + 1)) || abort "no frame read within 30 s"
wait_until 30 eval '[ -n "$(find_client "Field Map")" ]' || abort "no field map was shown"
FIELD=$(find_client "Field Map")
wait_until 10 is_viewable "$FIELD" || abort "the Field Map window is not shown"
wait_until 30 frames_reach $((N + 2)) || abort "the second frame did not come"
sleep 0.5
screenshot
save_shot field-map >/dev/null
SHARE=$(map_colour_share "$FIELD")
check "the map's picture is shown ($SHARE of the window in its colours)" \
    awk -v s="$SHARE" 'BEGIN { exit !(s > 0.01) }'

served_centre() { # the served map's centre and its sigma
    curl -sf --max-time 5 "http://127.0.0.1:$HTTP/api/v1/field" |
        python3 -c 'import json,sys; c=json.load(sys.stdin)["field"]["centre"]; print(c["focus_error_px"], c["sigma_px"])'
}
read -r CENTRE SIGMA < <(served_centre)
check "the served map's centre is the set one: $CENTRE +- $SIGMA px for 0.4 px" \
    awk -v e="$CENTRE" -v s="$SIGMA" 'BEGIN { exit !(e != "" && (e - 0.4) ^ 2 <= (3 * s + 0.02) ^ 2) }'
check "the served map's picture is a PNG" \
    eval 'curl -sf --max-time 5 -o "$E2E_TMP/map.png" "http://127.0.0.1:$HTTP/api/v1/field.png" &&
        [ "$(head -c 4 "$E2E_TMP/map.png" | tail -c 3)" = PNG ]'

# Learning: start from a frame, turn screw 1 (the tilt across changes), take frames, learn;
# the same for screw 2 (the tilt down).
key_to "$FIELD" alt+k
N=$(frame_lines)
tilt_to 0.8 -0.3
wait_until 30 frames_reach $((N + 2)) || abort "no frame after screw 1 was turned"
key_to "$FIELD" alt+j # screw 2 is chosen next
N=$(frame_lines)
tilt_to 0.8 -0.5
wait_until 30 frames_reach $((N + 2)) || abort "no frame after screw 2 was turned"
key_to "$FIELD" alt+j
N=$(frame_lines)
wait_until 30 frames_reach $((N + 1)) || abort "no frame after learning"
sleep 0.5
screenshot
save_shot field-learnt >/dev/null
key alt+o
check "the program goes on" app_running
finish
