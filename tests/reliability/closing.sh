#!/usr/bin/env bash
# Closing the panel in the middle of something: an arrow held down (the overlay moving) or a
# slider being dragged. The program must end at once with status 0, and releasing the button
# afterwards must not matter.
#
# usage: closing.sh PROGRAM arrow|slider|arrow-overlay
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"

CASE=${2:?arrow, slider or arrow-overlay}

start_x
start_program
case $CASE in
arrow | arrow-overlay)
    panel_down 236 109 1
    sleep 0.5
    ;;
slider)
    # The coarse slider's thumb sits at its left end; drag it along.
    panel_down 134 68 1
    for x in 150 170 190; do
        panel_move "$x" 68
        sleep 0.1
    done
    ;;
esac
expect_running "while $CASE was held"
if [ "$CASE" = arrow-overlay ]; then
    close_and_expect_clean_exit overlay
else
    close_and_expect_clean_exit panel
fi
xdotool mouseup 1
