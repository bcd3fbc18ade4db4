#!/usr/bin/env bash
# Adjusting the guide from the control panel as a person would: the colour swatches, the
# angle sliders by keyboard and the size slider by dragging. Each change must show on screen
# and reshape the overlay, so that the pointer still passes wherever no stroke is drawn.
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RED=FF0000
LIME=00FF00
BLUE=0000FF
AQUA=00FFFF
CX=960
CY=540

start_x 1920x1080
start_program

# Slider thumbs at their start positions, and the sliders' rows (client coordinates).
SIZE_THUMB="159 44"
COARSE_THUMB="134 67"
COARSE_THUMB_AT_30="166 67"
FINE_THUMB="231 83"
# A point of the fine slider's groove between positions 0 and +5, filled only beyond 0.
FINE_BETWEEN_0_AND_5="258 81"

# press KEY COUNT: a key pressed COUNT times into whatever has the keyboard focus.
press() {
    local keys=() i
    for i in $(seq 1 "$2"); do keys+=("$1"); done
    xdotool key --delay 15 "${keys[@]}"
}

# The guide's neighbourhood, without the panel that lies over its top-right quarter once it
# has been clicked: a fingerprint of the pixels there.
guide_print() {
    {
        convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "125x250+835+415" rgb:-
        convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "125x95+960+565" rgb:-
    } | md5sum | cut -d' ' -f1
}

# expect_guide_print WHAT PRINT: polls until the guide looks exactly as when PRINT was taken.
expect_guide_print() {
    local what=$1 want=$2 i
    for _ in $(seq 1 15); do
        screenshot
        [ "$(guide_print)" = "$want" ] && { pass "$what"; return 0; }
        sleep 0.2
    done
    save_shot "mismatch-$CHECKED" >/dev/null
    fail "$what: the guide differs (screen saved as mismatch-$CHECKED.png)"
}

# wait_guide_changes PRINT: polls until the guide no longer looks as in PRINT.
wait_guide_changes() {
    local i
    for _ in $(seq 1 15); do
        screenshot
        [ "$(guide_print)" != "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

# Transparent places where no setting below puts a stroke: the pointer must pass there.
expect_see_through() {
    expect_window_under "$1" 480 60 not-overlay
    expect_window_under "$1" $((CX - 40)) $((CY + 40)) not-overlay
}

# expect_pure WHAT COLOURS...: the overlay's square, beside and below the panel, shows only the
# desktop and these stroke colours (judged on the last screenshot).
expect_pure() {
    local what=$1
    shift
    expect_only_colours "$what, left of the panel" 474 54 486 972 "$ROOT_COLOUR" "$@"
    expect_only_colours "$what, below the panel" 960 562 486 464 "$ROOT_COLOUR" "$@"
}

# Click the panel once so that it is active and above the overlay from now on.
panel_click 300 20
wait_until 20 eval 'same_window "$(active_window)" "$PANEL"' || abort "the panel did not become active"
screenshot
DEFAULT=$(guide_print)
# shellcheck disable=SC2046 # the point is two words, x and y
FINE_GROOVE=$(pixel $(panel_xy $FINE_BETWEEN_0_AND_5))
save_shot default >/dev/null

# --- colours ----------------------------------------------------------------------------------
# colour_case ROW_Y SWATCH_X COLOUR LABEL "LABEL_RECT" "X Y" (a pixel of that part of the guide)
colour_case() {
    local row=$1 sx=$2 colour=$3 label=$4 rect=$5 at=$6 lx ly lw lh n
    panel_click $((sx + 7)) $((row + 7))
    read -r lx ly lw lh <<<"$rect"
    expect_pixels "after choosing #$colour for $label" "$at $colour near"
    read -r px py < <(client_pos "$PANEL")
    n=$(count_colour $((px + lx)) $((py + ly)) "$lw" "$lh" "$colour" 40)
    check "label '$label' is now written in #$colour ($n such pixels)" [ "$n" -ge 30 ]
    expect_see_through "after choosing #$colour for $label"
}
colour_case 114 121 "$BLUE" "Centre line" "16 114 62 15" "959 $((CY + 80))"
expect_pixels "centre line all blue" "959 $((CY - 100)) $BLUE" "$((CX - 8)) 539 $BLUE" \
    "$((CX - 76)) $((CY + 63)) $RED near" "$((CX - 71)) $((CY + 71)) $LIME near"
colour_case 134 145 "$AQUA" "Large ticks" "16 133 63 15" "$((CX - 76)) $((CY + 63))"
expect_pixels "large ticks aqua, the rest kept" "$((CX + 76)) $((CY + 63)) $AQUA near" \
    "$((CX - 76)) $((CY - 63)) $AQUA near" "960 $((CY + 60)) $BLUE" "$((CX - 71)) $((CY + 71)) $LIME near"
colour_case 154 97 "$RED" "Small ticks" "16 153 61 15" "$((CX - 71)) $((CY + 71))"
expect_pixels "small ticks red" "$((CX + 71)) $((CY + 71)) $RED near" "$((CX - 76)) $((CY + 63)) $AQUA near"
screenshot
expect_pure "blue, aqua and red" "$BLUE" "$AQUA" "$RED"
read -r px py < <(client_pos "$PANEL")
n=$(count_colour $((px + 16)) $((py + 153)) 61 15 "$LIME" 40)
check "label 'Small ticks' has no lime left ($n pixels)" [ "$n" -eq 0 ]
# Back to the colours at start: the guide must be exactly as it was.
panel_click $((97 + 7)) $((114 + 7))
panel_click $((97 + 7)) $((134 + 7))
panel_click $((169 + 7)) $((154 + 7))
expect_guide_print "back to red, red and lime the guide is as at start" "$DEFAULT"

# --- angle ------------------------------------------------------------------------------------
# Fine alone: +9 tenths turns the guide clockwise by 0.9 degrees, which moves the line's ends
# by under two pixels: the bottom end to the left (the top end lies under the panel now).
panel_click $FINE_THUMB
press Right 9
wait_guide_changes "$DEFAULT" || true
expect_pixels "fine +9 (0.9 degrees)" \
    "958 $((CY + 108)) $RED" "961 $((CY + 108)) $ROOT_COLOUR" "958 $((CY - 108)) $ROOT_COLOUR"
# Home on fine is -9: the other way, the bottom end to the right and the top end to the left.
press Home 1
expect_pixels "fine Home (-0.9 degrees)" \
    "961 $((CY + 108)) $RED" "958 $((CY + 108)) $ROOT_COLOUR" "958 $((CY - 108)) $RED"

# Coarse: clicking its thumb gives it the focus; Home, then 15 Page Ups of 2 make 30 degrees.
# Any coarse change puts fine back to 0.
panel_click $COARSE_THUMB
press Home 1
press Page_Up 15
expect_pixels "coarse 30" \
    "$((CX - 28)) $((CY + 47)) $RED near" "$((CX - 50)) $((CY + 85)) $RED near" \
    "$((CX + 28)) $((CY + 47)) $ROOT_COLOUR" "$CX $((CY + 60)) $ROOT_COLOUR" \
    "958 $((CY + 108)) $ROOT_COLOUR"
expect_window_under "coarse 30, the old line's place" 959 $((CY + 60)) not-overlay
expect_window_under "coarse 30, the new line" $((CX - 28)) $((CY + 47)) overlay
expect_see_through "coarse 30"
screenshot
COARSE30=$(guide_print)
expect_pure "coarse 30" "$RED" "$LIME"
save_shot coarse-30 >/dev/null

panel_click $FINE_THUMB
press Right 5
wait_guide_changes "$COARSE30" && pass "fine +5 on coarse 30 turns the guide further" ||
    fail "fine +5 on coarse 30 left the guide unchanged"
# 30.5 degrees: the line's ends are at (-56,95) and (56,-95) from the centre.
expect_pixels "coarse 30 fine +5 (30.5 degrees)" \
    "$((CX - 28)) $((CY + 47)) $RED" "959 $((CY - 60)) $ROOT_COLOUR" "$((CX - 55)) $((CY + 94)) $RED near"
expect_window_under "30.5 degrees, the line" $((CX - 28)) $((CY + 47)) overlay
expect_pixels "the fine slider shows +5" "$(panel_xy $FINE_BETWEEN_0_AND_5) !$FINE_GROOVE"
expect_see_through "30.5 degrees"
expect_pure "30.5 degrees" "$RED" "$LIME"
save_shot coarse-30-fine-5 >/dev/null

# One step up and one down on coarse is 30 again: fine went back to 0 with the first step,
# so the guide is exactly as at coarse 30 before fine was touched.
panel_click $COARSE_THUMB_AT_30
press Right 1
press Left 1
expect_guide_print "a coarse change puts fine back to 0" "$COARSE30"
expect_pixels "the fine slider's thumb is back in the middle" "$(panel_xy $FINE_BETWEEN_0_AND_5) $FINE_GROOVE"

# The same by keyboard alone: fine +5 again, Shift+Tab back to coarse, then Page Down (28)
# and Up twice (30).
panel_click $FINE_THUMB
press Right 5
wait_guide_changes "$COARSE30" || true
xdotool key shift+Tab
press Page_Down 1
press Up 2
expect_guide_print "Shift+Tab from fine reaches coarse; Page Down, Up, Up make 30 with fine at 0" "$COARSE30"

# End is the far end, 180 degrees: the line upright again; Home is 0, the guide as at start.
press End 1
expect_pixels "coarse 180" "959 $((CY + 100)) $RED" "959 $((CY - 100)) $RED" \
    "$((CX - 28)) $((CY + 47)) $ROOT_COLOUR"
expect_see_through "coarse 180"
press Home 1
expect_guide_print "coarse Home: the guide is as at start" "$DEFAULT"

# --- size -------------------------------------------------------------------------------------
# Dragging the size thumb past the slider's right end sets 100: radius 100*201/60 = 335 and a
# centre line of 100*223/60 = 372 px each way.
read -r sx sy < <(panel_xy $SIZE_THUMB)
xdotool mousemove "$sx" "$sy" mousedown 1
sleep 0.1
xdotool mousemove $((sx + 100)) "$sy"
sleep 0.1
xdotool mousemove $((sx + 400)) "$sy"
sleep 0.1
xdotool mouseup 1
# Large ticks at 140 and 220 degrees, a small one at 135, 335 px out; a point 200 px out on the
# 140 degree ray is inside the circle, where nothing is drawn.
expect_pixels "size 100" \
    "$((CX - 257)) $((CY + 215)) $RED near" "$((CX - 257)) $((CY - 215)) $RED near" \
    "$((CX - 237)) $((CY + 237)) $LIME near" \
    "959 $((CY + 360)) $RED" "959 $((CY - 360)) $RED" "959 $((CY + 385)) $ROOT_COLOUR" \
    "$((CX - 76)) $((CY + 63)) $ROOT_COLOUR" "$((CX - 71)) $((CY + 71)) $ROOT_COLOUR" \
    "$((CX - 153)) $((CY + 129)) $ROOT_COLOUR"
save_shot size-100 >/dev/null
expect_pure "size 100" "$RED" "$LIME"
if at=$(find_colour_near $((CX - 257)) $((CY + 215)) "$RED" 1); then
    read -r tx ty <<<"$at"
    expect_window_under "size 100, a large tick 335 px out" "$tx" "$ty" overlay
fi
expect_window_under "size 100, where the 40 degree tick was at size 30" $((CX - 76)) $((CY + 63)) not-overlay
expect_see_through "size 100"

# The slider keeps the focus after the drag. Home is size 0: no stroke is left anywhere the
# bigger guides had one, and the program carries on.
press Home 1
expect_pixels "size 0" \
    "959 $((CY + 360)) $ROOT_COLOUR" "959 $((CY + 60)) $ROOT_COLOUR" \
    "$((CX - 76)) $((CY + 63)) $ROOT_COLOUR" "$((CX - 257)) $((CY + 215)) $ROOT_COLOUR"
expect_window_under "size 0" 959 $((CY + 60)) not-overlay
check "the program is still running at size 0" app_running
# Sixteen Page Ups of 2 and two Downs make 30 again: the guide exactly as at start.
press Page_Up 16
press Down 2
expect_guide_print "size back to 30 by Page Up and Down: the guide is as at start" "$DEFAULT"
expect_window_under "size 30 again" 959 $((CY + 60)) overlay
expect_see_through "size 30 again"

finish
