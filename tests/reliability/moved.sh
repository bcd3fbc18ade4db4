#!/usr/bin/env bash
# The overlay moved by the window manager (openbox moves any window on Alt+drag), then one
# click on the right arrow: it must step one pixel right from where the person left it.
#
# usage: moved.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"

overlay_x() { xdotool getwindowgeometry "$OVERLAY" | sed -n 's/.*Position: \([-0-9]*\),.*/\1/p'; }
overlay_y() { xdotool getwindowgeometry "$OVERLAY" | sed -n 's/.*Position: [-0-9]*,\([-0-9]*\) .*/\1/p'; }

start_x
start_program
before=$(overlay_x)
centre_x=$((before + 486))
centre_y=$(($(overlay_y) + 486))
# Alt+drag by the centre stroke, 200 pixels to the left.
xdotool mousemove "$centre_x" "$centre_y" keydown alt mousedown 1
for dx in 40 80 120 160 200; do
    xdotool mousemove $((centre_x - dx)) "$centre_y"
    sleep 0.1
done
xdotool mouseup 1 keyup alt
wait_until 20 eval '[ "$(overlay_x)" -eq $((before - 200)) ]' ||
    abort "the window manager did not move the overlay (at $(overlay_x), was $before)"
panel_click 261 131 1
# One pixel on is what the click should bring; a wrong place would stay wrong, so the wait
# only gives the click the time it needs.
wait_until 20 eval '[ "$(overlay_x)" -eq $((before - 199)) ]' || true
after=$(overlay_x)
[ "$after" -eq $((before - 199)) ] ||
    abort "moved to x=$((before - 200)), one click on the right arrow put it at x=$after"
echo "ok   $NAME: the nudge went on from where the window manager left the overlay"
close_and_expect_clean_exit panel
