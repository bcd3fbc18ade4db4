#!/usr/bin/env bash
# Measures, on headless GNOME (mutter), each way of making the overlay: a managed window, a
# tool window, an override-redirect window (all through Xwayland) and a native Wayland surface
# whose input region is the mask. For each: does it keep its place, does it stay see-through,
# does a click on a see-through pixel reach a native Wayland window and an X11 window beneath,
# does a click on a line reach it, and does it go behind the program beneath once that is
# clicked (as an ordinary window does in an X11 session). Prints a table; checks nothing.
#   measure_overlay.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
run_in_private_bus "$@"
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "$1" && pwd)
PROBE=$BUILD/tests/wayland/sparvel-overlay-probe
CLIENT=$BUILD/tests/wayland/sparvel-wayland-frame
PIXEL=$BUILD/tests/wayland/sparvel-cast-pixel
needs mutter pipewire wireplumber xwininfo "$PROBE" "$CLIENT" "$PIXEL"

W=1280
H=800
start_desktop "${W}x${H}"
"$BUILD/tests/sparvel-make-frame" "$WL_TMP/frame.png" width=300 height=300 crossingX=150 \
    crossingY=150 phiCentral=35 focusError=1.25 stretch8Bit=1 gain=1 readNoise=5 >/dev/null
: >"$WL_TMP/control"
SIDE=720
LEFT=280
TOP=40
LINE="$((LEFT + SIDE / 2)),200"
SEE_THROUGH="$((LEFT + 140)),200"
BESIDE="100,400"

click() { "$PYTHON" "$HERE/mutter_pointer.py" "$@" >>"$WL_TMP/pointer.log" 2>&1; sleep 0.5; }
count() { grep -c press "$1" 2>/dev/null || true; }

# The screen's luminance at points, through the portal (asked once, then the token).
pixels() { "$PIXEL" "$@" 2>>"$WL_TMP/pixel.log"; }
start_client() {
    local platform=$1
    stop_pid "${CLIENT_PID:-}"
    : >"$WL_TMP/client-clicks"
    start client env QT_QPA_PLATFORM="$platform" "$CLIENT" "$WL_TMP/frame.png" \
        "$WL_TMP/client-clicks" "$WL_TMP/control"
    CLIENT_PID=$LAST_PID
    wait_until 20 grep -q '^shown' "$WL_TMP/client.log" || abort "the $platform client did not show"
    sleep 1
}

start_client wayland
pixels "$SEE_THROUGH" >/dev/null &
ASK=$!
"$PYTHON" "$HERE/answer_portal_dialog.py" share 40 >/dev/null 2>&1 || abort "no portal dialog"
wait "$ASK" || abort "no picture through the portal"
BACKGROUND=$(pixels "$SEE_THROUGH")

echo "| Way | keeps place | see-through | line catches click | click on see-through reaches native | reaches X11 | after the program beneath is clicked |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for way in managed tool override native; do
    platform=xcb
    [ "$way" = native ] && platform=wayland
    row="| $way"
    start_client wayland
    : >"$WL_TMP/probe-clicks"
    start probe env QT_QPA_PLATFORM=$platform "$PROBE" "$way" $LEFT $TOP $SIDE "$WL_TMP/probe-clicks"
    PROBE_PID=$LAST_PID
    sleep 2
    # Its place: from Xwayland, or for the native surface from where a click on its line lands.
    click "$LINE"
    if [ "$platform" = xcb ]; then
        place=$(xwininfo -name "Overlay Probe" 2>/dev/null | awk '/Absolute upper-left/ {printf "%s,", $NF}')
        [ "$place" = "$LEFT,$TOP," ] && row+=" | yes" || row+=" | no (${place%,})"
    else
        local_x=$(awk '/press/ {print $2; exit}' "$WL_TMP/probe-clicks")
        [ -n "$local_x" ] && [ "$((LEFT + local_x))" -eq "${LINE%,*}" ] 2>/dev/null && row+=" | yes" ||
            row+=" | no (line not under its place${local_x:+, left edge at $((${LINE%,*} - local_x))})"
    fi
    read -r through line < <(pixels "$SEE_THROUGH" "$LINE")
    [ "$through" = "$BACKGROUND" ] && [ "$line" != "$BACKGROUND" ] && row+=" | yes" ||
        row+=" | no (luminance $through where the desktop shows $BACKGROUND, line $line)"
    [ "$(count "$WL_TMP/probe-clicks")" -ge 1 ] && row+=" | yes" || row+=" | no"
    before=$(count "$WL_TMP/client-clicks")
    click "$SEE_THROUGH"
    [ "$(count "$WL_TMP/client-clicks")" -gt "$before" ] && row+=" | yes" || row+=" | no"
    # Then the same over an X11 window.
    stop_pid "$PROBE_PID"
    start_client xcb
    start probe env QT_QPA_PLATFORM=$platform "$PROBE" "$way" $LEFT $TOP $SIDE "$WL_TMP/probe-clicks"
    PROBE_PID=$LAST_PID
    sleep 2
    before=$(count "$WL_TMP/client-clicks")
    click "$SEE_THROUGH"
    [ "$(count "$WL_TMP/client-clicks")" -gt "$before" ] && row+=" | yes" || row+=" | no"
    # The program beneath clicked beside the overlay: is the overlay still over it?
    click "$BESIDE"
    probe_before=$(count "$WL_TMP/probe-clicks")
    click "$LINE"
    [ "$(count "$WL_TMP/probe-clicks")" -gt "$probe_before" ] && row+=" | stays on top" ||
        row+=" | goes behind it"
    stop_pid "$PROBE_PID"
    echo "$row |"
done
