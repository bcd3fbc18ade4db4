#!/usr/bin/env bash
# Measures on headless sway (software rendering) the same ways of making the overlay as
# measure_overlay.sh does on mutter: place (from sway's tree), see-through (a screenshot
# through wlroots' screencopy, grim), clicks given through sway's own seat commands. sway
# refuses to run as root: as root this creates the ordinary user sparvel-test (if absent) and
# runs itself as that user. Prints a table; checks nothing.
#   measure_overlay_sway.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/../support/harness.sh"
USER_NAME=sparvel-test
if [ "$(id -u)" -eq 0 ]; then
    id "$USER_NAME" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$USER_NAME"
    exec runuser -u "$USER_NAME" -- env -i PATH="$PATH" HOME="/home/$USER_NAME" \
        bash "$HERE/measure_overlay_sway.sh" "$BUILD"
fi
for tool in sway swaymsg grim jq xwininfo; do
    command -v "$tool" >/dev/null || { echo "measure_overlay_sway: $tool is missing" >&2; exit 2; }
done
PROBE=$BUILD/tests/wayland/sparvel-overlay-probe
CLIENT=$BUILD/tests/wayland/sparvel-wayland-frame
TMP=$(mktemp -d /tmp/sway-measure.XXXXXX)
export XDG_RUNTIME_DIR=$TMP/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_pid "${PIDS[i]}"; done
    rm -rf "$TMP"
}
trap cleanup EXIT

cat >"$TMP/config" <<CONFIG
output HEADLESS-1 resolution 1280x800 position 0 0 bg #28324A solid_color
default_border none
xwayland enable
exec env > $TMP/session-env
CONFIG
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$TMP/config" \
    >"$TMP/sway.log" 2>&1 &
PIDS+=($!)
wait_until 30 test -s "$TMP/session-env" || { tail "$TMP/sway.log"; exit 1; }
export WAYLAND_DISPLAY SWAYSOCK
WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$TMP/session-env")
SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$TMP/session-env")
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$TMP/session-env")
export DISPLAY

"$BUILD/tests/sparvel-make-frame" "$TMP/frame.png" width=300 height=300 crossingX=150 \
    crossingY=150 phiCentral=35 focusError=1.25 stretch8Bit=1 gain=1 readNoise=5 >/dev/null
: >"$TMP/control"
SIDE=720
LEFT=280
TOP=40
LX=$((LEFT + SIDE / 2))
LY=200
SX=$((LEFT + 140))
BX=100
BY=400

click() {
    swaymsg -q seat seat0 cursor set "$1" "$2"
    sleep 0.2
    swaymsg -q seat seat0 cursor press button1
    swaymsg -q seat seat0 cursor release button1
    sleep 0.4
}
count() { grep -c press "$1" 2>/dev/null || true; }
pixel() { grim -g "$1,$2 1x1" -t ppm - | tail -c 3 | od -An -tu1 | tr -s ' ' | sed 's/^ //'; }
CLIENT_PID=
start_client() {
    stop_pid "$CLIENT_PID"
    : >"$TMP/client-clicks"
    : >"$TMP/client.log"
    QT_QPA_PLATFORM=$1 "$CLIENT" "$TMP/frame.png" "$TMP/client-clicks" "$TMP/control" >"$TMP/client.log" 2>&1 &
    CLIENT_PID=$!
    PIDS+=("$CLIENT_PID")
    wait_until 20 grep -q '^shown' "$TMP/client.log"
    sleep 1
}
probe_rect() {
    swaymsg -t get_tree | jq -r '.. | objects | select(.name? == "Overlay Probe") | "\(.rect.x),\(.rect.y) \(.rect.width)x\(.rect.height) floating=\(.type)"' | head -n 1
}

start_client wayland
BACKGROUND=$(pixel $SX $LY)
echo "sway $(sway --version | awk '{print $3}'), headless, pixman; desktop colour under the see-through point: $BACKGROUND"
echo "| Way | where sway put it | see-through pixel; line pixel (desktop $BACKGROUND) | line catches click | see-through click reaches native | reaches X11 | once the program beneath is clicked |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for way in managed tool override native; do
    platform=xcb
    [ "$way" = native ] && platform=wayland
    start_client wayland
    : >"$TMP/probe-clicks"
    QT_QPA_PLATFORM=$platform "$PROBE" "$way" $LEFT $TOP $SIDE "$TMP/probe-clicks" >"$TMP/probe.log" 2>&1 &
    PROBE_PID=$!
    PIDS+=("$PROBE_PID")
    sleep 2
    if [ "$way" = override ]; then
        place=$(xwininfo -name "Overlay Probe" 2>/dev/null | awk '/Absolute upper-left/ {printf "%s,", $NF}')
        place="${place%,} (X11)"
    else
        place=$(probe_rect)
    fi
    row="| $way | ${place:-not in the tree}"
    row+=" | $(pixel $SX $LY); line $(pixel $LX $LY)"
    click $LX $LY
    [ "$(count "$TMP/probe-clicks")" -ge 1 ] && row+=" | yes" || row+=" | no"
    before=$(count "$TMP/client-clicks")
    click $SX $LY
    [ "$(count "$TMP/client-clicks")" -gt "$before" ] && row+=" | yes" || row+=" | no"
    stop_pid "$PROBE_PID"
    start_client xcb
    QT_QPA_PLATFORM=$platform "$PROBE" "$way" $LEFT $TOP $SIDE "$TMP/probe-clicks" >"$TMP/probe.log" 2>&1 &
    PROBE_PID=$!
    PIDS+=("$PROBE_PID")
    sleep 2
    before=$(count "$TMP/client-clicks")
    click $SX $LY
    [ "$(count "$TMP/client-clicks")" -gt "$before" ] && row+=" | yes" || row+=" | no"
    click $BX $BY
    probe_before=$(count "$TMP/probe-clicks")
    click $LX $LY
    [ "$(count "$TMP/probe-clicks")" -gt "$probe_before" ] && row+=" | stays on top" ||
        row+=" | goes behind it (or was never on top)"
    stop_pid "$PROBE_PID"
    echo "$row |"
done
