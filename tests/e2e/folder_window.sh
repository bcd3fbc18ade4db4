#!/usr/bin/env bash
# The reading window's Folder source on a real X server, as a person uses it: "Folder",
# the folder typed in, Watch; then a capture program saves a night's frames into a new dated
# subfolder, each under a temporary name and renamed, through three filters as the
# temperature falls, with refocusing moves. Each frame is read, shown, logged and served;
# the Night window shows the offsets and the drift.
# Screenshots to look at: folder-chosen, folder-reading, night.
#   folder_window.sh sparvel-mask-guide sparvel-make-frame
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

MAKE_FRAME=$2
LOG=$E2E_TMP/readings.csv
FOLDER=$E2E_TMP/frames
HTTP=
mkdir -p "$FOLDER"
unset XDG_SESSION_TYPE
export XDG_CONFIG_HOME=$E2E_TMP/config
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }

key() {
    xdotool windowactivate --sync "$READING" 2>/dev/null || xdotool windowfocus "$READING"
    xdotool key --clearmodifiers "$@"
}
ok_lines() { awk -F, '$2 == "ok"' "$LOG" 2>/dev/null; }
served() { curl -s --max-time 5 "http://127.0.0.1:$HTTP/api/v1/reading"; }

# The reading window with its log, served on a free loopback port.
start_served_reading() {
    local _
    for _ in 1 2 3 4 5; do
        HTTP=$(test_port)
        "$PROGRAM" --focus-reading --log "$LOG" --serve "$HTTP" >"$APP_LOG" 2>&1 &
        APP_PID=$!
        if wait_until 15 eval 'app_running && [ -n "$(find_client "Focus Reading")" ] && served >/dev/null'; then
            READING=$(find_client "Focus Reading")
            wait_until 15 windows_ready || abort "the guide's windows did not appear"
            return 0
        fi
        stop_program
    done
    abort "the reading window did not start serving: $(tail -n 5 "$APP_LOG")"
}

# frame FILE TRUTH-E [FITS:NAME=VALUE ...]: saved as capture programs save, under a
# temporary name first.
frame() {
    local file=$1 e=$2
    shift 2
    "$MAKE_FRAME" "$file.tmp" width=400 height=300 crossingX=201.3 crossingY=148.7 \
        phiCentral=35 focusError="$e" gain=2 readNoise=6 seed=$RANDOM "$@" FITS:EXPTIME=30 \
        >/dev/null || abort "cannot make $file"
    mv "$file.tmp" "$file"
}

start_x 1920x1080
start_served_reading

SCREEN_SOURCE_SIZE=$(client_size "$READING")
key alt+d
wait_until 10 eval '[ "$(client_size "$READING")" != "$SCREEN_SOURCE_SIZE" ]' ||
    abort "choosing Folder showed no settings"
sleep 0.3
key alt+m ctrl+a
xdotool type --delay 10 "$FOLDER"
key alt+h
screenshot
save_shot folder-chosen >/dev/null

# Saved once the watch has begun: a person presses Watch and then starts the capture. Until a
# frame is read, another is saved, as the watch may not yet have begun.
i=0
until [ -n "$(ok_lines)" ]; do
    i=$((i + 1))
    [ "$i" -le 40 ] || abort "no frame saved into the folder was read: $(tail -n 5 "$APP_LOG")"
    frame "$FOLDER/probe-$i.fits" 0.5
    wait_until 1 eval '[ -n "$(ok_lines)" ]' || true
done
check "a frame saved into the folder is read" eval '[ -n "$(ok_lines)" ]'

# The night: L, R and Ha, 10 C falling to 4 C, refocused twice. Best focus for L at 10 C is
# 20000 steps, R 15 steps out, Ha 25 in; best focus moves -8 steps a degree; 0.04 px a step.
mkdir -p "$FOLDER/2027-01-05"
FROM=$(ok_lines | wc -l)
FILTERS=(L R Ha)
OFFSETS=(0 15 -25)
for n in $(seq 0 17); do
    f=$((n % 3))
    t=$(awk -v n="$n" 'BEGIN { printf "%.2f", 10 - 6 * n / 17 }')
    p=$(awk -v n="$n" 'BEGIN { print (n < 6 ? 20018 : n < 12 ? 19969 : 19940) }')
    e=$(awk -v p="$p" -v o="${OFFSETS[$f]}" -v t="$t" \
        'BEGIN { printf "%.4f", -0.04 * (p - 20000 - o + 8 * (t - 10)) }')
    frame "$FOLDER/2027-01-05/light_$n.fits" "$e" "FITS:FILTER=${FILTERS[$f]}" \
        "FITS:FOCUSPOS=$p" "FITS:FOCTEMP=$t"
    LAST_E=$e
done
wait_until 30 eval '[ "$(ok_lines | wc -l)" -ge $((FROM + 18)) ]' ||
    abort "not every frame of the night was read: $(($(ok_lines | wc -l) - FROM)) of 18"
check "each of the night's frames is read once" eval '[ "$(ok_lines | wc -l)" -eq $((FROM + 18)) ]'
READ=$(ok_lines | tail -n 1 | cut -d, -f3)
check "the last frame reads e = $READ px, its truth $LAST_E px" \
    awk -v a="$READ" -v b="$LAST_E" 'BEGIN { exit !(a - b < 0.1 && b - a < 0.1) }'
SERVED=$(served | python3 -c 'import json, sys; print(json.load(sys.stdin)["focus_error_px"])')
check "the last frame's reading is served: e = $SERVED px" \
    awk -v a="$READ" -v b="$SERVED" 'BEGIN { exit !(a - b < 0.0001 && b - a < 0.0001) }'
sleep 0.5
screenshot
save_shot folder-reading >/dev/null

key alt+n
wait_until 10 eval '[ -n "$(find_client Night)" ] && is_viewable "$(find_client Night)"' ||
    abort "the Night window did not open"
NIGHT=$(find_client Night)
xdotool windowmove "$NIGHT" 40 40
sleep 0.5
screenshot
save_shot night >/dev/null
check "the Night window shows" is_viewable "$NIGHT"

wmctrl -i -c "$PANEL"
wait_exit 10
check "closing the panel still ends the program" eval '[ "$EXIT_STATUS" = 0 ]'
finish
