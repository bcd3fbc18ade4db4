#!/usr/bin/env bash
# The colour key at the scale factors desktops use: on the real screen every overlay pixel is
# the desktop or an exact guide colour, the window shape takes the pointer exactly where the
# strokes are, and the guide keeps its apparent size.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/common.sh"

start_x 1920x1080

for factor in 1 1.25 1.5 2; do
    export QT_SCALE_FACTOR=$factor
    start_program
    screenshot
    save_shot "scale-$factor" >/dev/null
    read -r ox oy < <(client_pos "$OVERLAY")
    read -r side _ < <(client_size "$OVERLAY")

    # The overlay's left half, clear of the panel: only the desktop and the guide's colours.
    colours=$(convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" \
        -crop "$((960 - ox))x${side}+${ox}+${oy}" +repage -depth 8 -format %c histogram:info:- |
        sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p' | sort | tr '\n' ' ')
    check "x$factor: overlay pixels are only desktop, red and lime (saw: $colours)" \
        test "$(echo "$colours" | tr ' ' '\n' | grep -cvE "^($ROOT_COLOUR|FF0000|00FF00|)$")" -eq 0

    # The centre line: logical column (side / factor) / 2 lands on this device column.
    logical_side=$(awk -v s="$side" -v f="$factor" 'BEGIN { printf "%d", int(s / f + 0.5) }')
    line_x=$(awk -v c="$((logical_side / 2))" -v f="$factor" -v o="$ox" 'BEGIN { printf "%d", o + int(c * f) }')
    red_rows=$(count_colour "$line_x" "$oy" 1 "$side" FF0000 0)
    expected=$(awk -v f="$factor" 'BEGIN { printf "%d", 224 * f }')
    check "x$factor: centre line $red_rows device pixels long, about $expected" \
        test "$red_rows" -ge $((expected - 3)) -a "$red_rows" -le $((expected + 3))

    # Pointer: on a stroke pixel the overlay takes it; on the desktop right beside it, not.
    cy=$((oy + side / 2 - 40))
    expect_window_under "x$factor: centre line" "$line_x" "$cy" overlay
    left=$((line_x - 1))
    while [ "$(pixel "$left" "$cy")" = FF0000 ]; do left=$((left - 1)); done
    expect_window_under "x$factor: beside the line" "$left" "$cy" not-overlay
    check "x$factor: beside the line is the desktop" test "$(pixel "$left" "$cy")" = "$ROOT_COLOUR"

    xdotool windowactivate --sync "$OVERLAY" key alt+F4
    wait_exit 10
    check "x$factor: closing the overlay ends the program with status 0" test "$EXIT_STATUS" = 0
    # A program left running would lend its windows to the next factor's checks.
    stop_program
done

finish
