#!/usr/bin/env bash
# The overlay as a person first sees it on a 1920x1080 screen: where both windows open, which
# one is on top and in the task bar, the default guide's strokes and colours, the see-through
# (and click-through) rest of the overlay, and closing the overlay ending the program.
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RED=FF0000
LIME=00FF00
CX=960
CY=540

start_x 1920x1080
start_program

# --- windows --------------------------------------------------------------------------------
[ "$(client_pos "$OVERLAY")" = "474 54" ] && pass "overlay client at (474,54)" ||
    fail "overlay client at ($(client_pos "$OVERLAY")), expected (474,54)"
[ "$(client_size "$OVERLAY")" = "972 972" ] && pass "overlay is 972x972" ||
    fail "overlay is $(client_size "$OVERLAY" | tr ' ' x), expected 972x972"
[ "$(frame_extents "$OVERLAY" | tr -s ' ')" = "0 0 0 0" ] && pass "overlay has no border or title bar" ||
    fail "overlay frame extents are '$(frame_extents "$OVERLAY")', expected none"

read -r px py < <(client_pos "$PANEL")
read -r el _ et _ < <(frame_extents "$PANEL")
[ "$((px - el)) $((py - et))" = "960 360" ] && pass "panel frame corner at (960,360)" ||
    fail "panel frame corner at ($((px - el)),$((py - et))), expected (960,360)"
[ "$(client_size "$PANEL")" = "351 180" ] && pass "panel client area is 351x180" ||
    fail "panel client area is $(client_size "$PANEL" | tr ' ' x), expected 351x180"

check "overlay title is 'sparvel-mask-guide'" [ "$(window_name "$OVERLAY")" = sparvel-mask-guide ]
check "panel title is 'Control Panel'" [ "$(window_name "$PANEL")" = "Control Panel" ]
check "panel is kept out of the task bar" eval 'net_wm_state "$PANEL" | grep -q _NET_WM_STATE_SKIP_TASKBAR'
check "overlay is in the task bar" eval '! net_wm_state "$OVERLAY" | grep -q _NET_WM_STATE_SKIP_TASKBAR'
taskbar=0
for w in $(client_list); do
    net_wm_state "$w" | grep -q _NET_WM_STATE_SKIP_TASKBAR || taskbar=$((taskbar + 1))
done
check "the overlay is the program's only task-bar entry" [ "$taskbar" -eq 1 ]

check "overlay is the active window after start-up" same_window "$(active_window)" "$OVERLAY"
stacking=$(stacking_list)
overlay_rank=$(echo "$stacking" | grep -n -i "^$(printf '0x%x' $((OVERLAY)))$" | cut -d: -f1)
panel_rank=$(echo "$stacking" | grep -n -i "^$(printf '0x%x' $((PANEL)))$" | cut -d: -f1)
check "overlay is stacked above the panel" [ "${overlay_rank:-0}" -gt "${panel_rank:-0}" ]

# --- the default guide: size 30, angle 0 ----------------------------------------------------
# Large ticks every 10 degrees on 40..140 and 220..320 (clockwise from pointing right, y down),
# small ones halfway between; both arcs mirror through the centre.
expect_pixels "default guide" \
    "959 $((CY - 100)) $RED" "960 $((CY - 100)) $RED" \
    "959 $((CY + 100)) $RED" "960 $((CY + 100)) $RED" \
    "959 $((CY - 110)) $RED" "960 $((CY + 110)) $RED" \
    "958 $((CY - 60)) $ROOT_COLOUR" "961 $((CY + 60)) $ROOT_COLOUR" \
    "959 $((CY - 116)) $ROOT_COLOUR" "960 $((CY + 116)) $ROOT_COLOUR" \
    "$((CX - 10)) 539 $RED" "$((CX + 9)) 540 $RED" \
    "$((CX - 10)) 537 $ROOT_COLOUR" "$((CX - 16)) 540 $ROOT_COLOUR" \
    "$((CX + 76)) $((CY + 63)) $RED near" "$((CX - 76)) $((CY - 63)) $RED near" \
    "$((CX - 76)) $((CY + 63)) $RED near" "$((CX + 76)) $((CY - 63)) $RED near" \
    "$((CX)) $((CY + 101)) $RED near" "$((CX)) $((CY - 101)) $RED near" \
    "$((CX + 71)) $((CY + 71)) $LIME near" "$((CX - 71)) $((CY - 71)) $LIME near" \
    "$((CX - 71)) $((CY + 71)) $LIME near" "$((CX + 71)) $((CY - 71)) $LIME near" \
    "$((CX - 101)) $((CY)) $ROOT_COLOUR" \
    "$((CX - 200)) $CY $ROOT_COLOUR" "480 60 $ROOT_COLOUR" "1440 1020 $ROOT_COLOUR" \
    "$((CX - 40)) $((CY + 40)) $ROOT_COLOUR"
save_shot default-guide >/dev/null
# Only the desktop and the two stroke colours: no stroke edge blended with the keyed-out white.
expect_only_colours "default guide, left of the panel" 474 54 486 972 "$ROOT_COLOUR" "$RED" "$LIME"
expect_only_colours "default guide, below the panel" 960 562 486 464 "$ROOT_COLOUR" "$RED" "$LIME"

# No tick at 180 degrees, nor at 30, 150 or 210, just beyond the ends of the arcs. (Right of
# the centre and above it lies the panel, checked with the pointer below.)
screenshot
for angle_xy in "-101 0" "87 50" "-87 50" "-87 -50"; do
    read -r dx dy <<<"$angle_xy"
    n=$(count_colour $((CX + dx - 6)) $((CY + dy - 6)) 13 13 "$RED" 80)
    n=$((n + $(count_colour $((CX + dx - 6)) $((CY + dy - 6)) 13 13 "$LIME" 80)))
    check "no stroke around centre + ($dx,$dy)" [ "$n" -eq 0 ]
done

# --- see-through for the pointer ------------------------------------------------------------
expect_window_under "transparent corner" 480 60 not-overlay
expect_window_under "transparent inside the tick circle" $((CX - 40)) $((CY + 40)) not-overlay
expect_window_under "transparent left of the guide" $((CX - 200)) $CY not-overlay
expect_window_under "centre line" 959 $((CY - 80)) overlay
expect_window_under "cross-bar" $((CX - 8)) 540 overlay
expect_window_under "large tick at 40 degrees" $((CX + 76)) $((CY + 63)) overlay
expect_window_under "small tick at 225 degrees" $((CX - 71)) $((CY - 71)) overlay
# The panel lies under the overlay's square: where the guide has no stroke, the pointer must
# reach the panel itself, although the overlay is stacked above it.
under=$(window_under $((CX + 200)) $((CY - 60)))
check "pointer at ($((CX + 200)),$((CY - 60))) reaches the panel beneath the overlay" \
    same_window "$under" "$(frame_of "$PANEL")"
# Nor is there a tick at 0 or 330 degrees, where the panel lies beneath.
for xy in "$((CX + 101)) $CY" "$((CX + 87)) $((CY - 50))"; do
    read -r x y <<<"$xy"
    check "pointer at ($x,$y) (no tick there) reaches the panel" \
        same_window "$(window_under "$x" "$y")" "$(frame_of "$PANEL")"
done

# --- closing the overlay --------------------------------------------------------------------
check "overlay is still the active window before Alt+F4" same_window "$(active_window)" "$OVERLAY"
xdotool key alt+F4
wait_exit 5
check "Alt+F4 on the overlay ends the program with status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]
stop_program

# Closing the overlay through the window manager (WM_DELETE_WINDOW) does the same.
if command -v wmctrl >/dev/null 2>&1; then
    start_program
    wmctrl -i -c "$OVERLAY"
    wait_exit 5
    check "closing the overlay via the window manager ends the program with status 0 (got $EXIT_STATUS)" \
        [ "$EXIT_STATUS" = 0 ]
else
    fail "wmctrl is missing: cannot close the overlay politely (apt-get install wmctrl)"
fi
stop_program

# The overlay takes its title from the executable's name: a renamed copy shows its own.
cp "$PROGRAM" "$E2E_TMP/focus-helper.bin"
PROGRAM=$E2E_TMP/focus-helper.bin
OVERLAY_TITLE=focus-helper
start_program
check "a copy named focus-helper.bin titles its overlay 'focus-helper'" \
    [ "$(window_name "$OVERLAY")" = focus-helper ]
check "the renamed copy's panel is still 'Control Panel'" [ "$(window_name "$PANEL")" = "Control Panel" ]

finish
