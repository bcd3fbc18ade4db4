#!/usr/bin/env bash
# Nudging the overlay with the panel's arrow buttons: holding moves it at the chosen speed and
# releasing stops it, whichever button pressed and wherever it is released; a quick click moves
# exactly one pixel; the overlay never leaves its bounds; the guide and its shape move along.
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

start_x 1920x1080
start_program

# Arrow buttons' centres in the panel's client area.
declare -A ARROW=([up]="236 109" [down]="236 153" [left]="211 131" [right]="261 131")

# arrow_xy NAME: the arrow's centre on the screen.
arrow_xy() { panel_xy ${ARROW[$1]}; }

# still_pos: the overlay's position 0.1 s after a release, when it is still there at two more
# looks 0.3 s apart; otherwise "moving: A, B, C".
still_pos() {
    local a b c
    sleep 0.1
    a=$(overlay_pos)
    sleep 0.3
    b=$(overlay_pos)
    sleep 0.3
    c=$(overlay_pos)
    if [ "$a" = "$b" ] && [ "$b" = "$c" ]; then echo "$a"; else echo "moving: $a, $b, $c"; fi
}

# settled_pos: the overlay's position once it has stopped (the same over 0.3 s), allowing the
# window manager up to 3 s to catch up with a fast run of moves; otherwise "moving: ...".
settled_pos() {
    local a b
    a=$(overlay_pos)
    for _ in $(seq 1 10); do
        sleep 0.3
        b=$(overlay_pos)
        [ "$a" = "$b" ] && { echo "$a"; return 0; }
        a=$b
    done
    echo "moving: $a"
}

# hold ARROW SECONDS [BUTTON]: presses on the arrow, waits, releases on the same spot.
hold() {
    local x y
    read -r x y < <(arrow_xy "$1")
    xdotool mousemove "$x" "$y" mousedown "${3:-1}"
    sleep "$2"
    xdotool mouseup "${3:-1}"
}

# Clicking the panel brings it above the overlay; do it first so nothing later depends on it.
panel_click 300 20
wait_until 20 eval 'same_window "$(active_window)" "$PANEL"' || abort "the panel did not become active"

# --- holding at "Medium" (20 ms a pixel) -----------------------------------------------------
read -r x0 y0 < <(overlay_pos)
hold up 0.5
after=$(still_pos)
read -r x1 y1 <<<"$after"
moved=$((y0 - ${y1:-$y0}))
check "holding up for 0.5 s at Medium moves the overlay up by 5..60 px (moved $moved)" \
    eval "[ $moved -gt 5 ] && [ $moved -lt 60 ]"
check "holding up leaves the overlay's left edge alone (was $x0, now $x1)" [ "$x1" = "$x0" ]
check "the overlay stays put after the release ($after)" eval "[ '${after%%:*}' != moving ]"

# The guide and its shape went with the window.
cy=$((540 - moved))
expect_pixels "guide after moving up $moved px" \
    "959 $((cy - 100)) FF0000" "960 $((cy + 100)) FF0000" "959 $((540 + 105)) $ROOT_COLOUR"
expect_window_under "after moving up" 959 $((cy - 80)) overlay
expect_window_under "after moving up" 959 $((540 + 105)) not-overlay

# --- a quick click moves exactly one pixel, each way -----------------------------------------
for way in "up 0 -1" "down 0 1" "left -1 0" "right 1 0"; do
    read -r name dx dy <<<"$way"
    read -r bx by < <(overlay_pos)
    read -r ax ay < <(arrow_xy "$name")
    # Press and release in one command, well inside one timer period.
    xdotool mousemove "$ax" "$ay" mousedown 1 mouseup 1
    wait_until 2 eval '[ "$(overlay_pos)" != "$bx $by" ]' || true
    after=$(still_pos)
    check "a quick click on the $name arrow moves the overlay by ($dx,$dy) (from $bx,$by to ${after/ /,})" \
        [ "$after" = "$((bx + dx)) $((by + dy))" ]
done

# --- releasing away from the arrow stops it too -----------------------------------------------
# Right and middle releases travel to the control under the pointer as well; whichever button
# started the nudge, its release ends it.
release_away_case() {
    local button=$1 arrow=$2 where=$3 rx ry ax ay bx by after
    read -r rx ry <<<"$where"
    read -r ax ay < <(arrow_xy "$arrow")
    read -r bx by < <(overlay_pos)
    xdotool mousemove "$ax" "$ay" mousedown "$button"
    sleep 0.3
    xdotool mousemove "$rx" "$ry"
    sleep 0.1
    xdotool mouseup "$button"
    after=$(still_pos)
    check "button $button held on $arrow, released at ($rx,$ry): moved from $bx,$by to ${after/ /,} and stopped" \
        eval "[ '${after%%:*}' != moving ] && [ '$after' != '$bx $by' ]"
}
release_away_case 3 down "$(panel_xy 104 121)"   # on a swatch, which takes right releases
release_away_case 3 up "$(panel_xy 261 131)"     # on another arrow
release_away_case 3 left "$(panel_xy 236 131)"   # between the arrows
release_away_case 3 right "100 1000"             # out on the desktop
release_away_case 2 down "$(panel_xy 300 20)"    # the panel's title text
release_away_case 1 up "100 1000"

# --- the speed choice -------------------------------------------------------------------------
speed_case() {
    local speed=$1 y=$2 low=$3 high=$4 b a moved
    panel_click 289 "$y"
    sleep 0.2
    read -r _ b < <(overlay_pos)
    hold down 0.5
    after=$(settled_pos)
    if [ "${after%%:*}" = moving ]; then
        fail "holding down for 0.5 s at $speed: the overlay does not stop ($after)"
        return 0
    fi
    read -r _ a <<<"$after"
    moved=$((a - b))
    check "holding down for 0.5 s at $speed moves the overlay by $low..$high px (moved $moved)" \
        eval "[ $moved -ge $low ] && [ $moved -le $high ]"
}
speed_case Slow 102 4 20
speed_case Medium 127 10 60
speed_case Fast 152 80 486

# --- the bounds: top -432..540, left -486..1434 on 1920x1080 (Fast is still chosen) ------------
# Holds until the overlay stops against its bound, for at most 6 s.
push_to_bound() {
    local arrow=$1 x y last now i
    read -r x y < <(arrow_xy "$arrow")
    xdotool mousemove "$x" "$y" mousedown 1
    last=$(overlay_pos)
    for _ in $(seq 1 30); do
        sleep 0.2
        now=$(overlay_pos)
        [ "$now" = "$last" ] && break
        last=$now
    done
    sleep 0.3
    xdotool mouseup 1
    overlay_pos
}
for bound in "up y -432" "down y 540" "left x -486" "right x 1434"; do
    read -r arrow axis want <<<"$bound"
    read -r sx sy < <(overlay_pos)
    read -r nx ny < <(push_to_bound "$arrow")
    if [ "$axis" = y ]; then got=$ny kept="$nx -eq $sx"; else got=$nx kept="$ny -eq $sy"; fi
    check "held $arrow, the overlay stops with its $axis at $want (from ($sx,$sy) to ($nx,$ny))" \
        eval "[ $got -eq $want ] && [ $kept ]"
done

finish
