#!/usr/bin/env bash
# A seeded random session on the real program under openbox: clicks, double clicks, drags,
# holds and wheel turns with any mouse button on the panel's controls and on the overlay,
# key presses on the focused control. The program must stay up throughout and end with
# status 0 when the chosen window is closed with Alt+F4.
#
# usage: session.sh PROGRAM SEED panel|overlay [ACTIONS]
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"

SEED=${2:?seed}
CLOSE=${3:?panel or overlay}
ACTIONS=${4:-120}
RANDOM=$SEED

# Client coordinates of the panel's controls.
SWATCH_X=(104 128 152 176)
SWATCH_Y=(121 141 161)
ARROWS=("236 109" "236 153" "211 131" "261 131")
SLIDER_Y=(45 68 84)
SLIDER_LEFT=(82 129 129)
SLIDER_RIGHT=(334 334 333)
SPEED_Y=(97 128 159)
BUTTONS=(1 1 1 1 2 3 3 8 9)
KEYS=(Left Right Up Down Prior Next Home End Tab space)

pick() { local -n list=$1; echo "${list[RANDOM % ${#list[@]}]}"; }
between() { echo $(($1 + RANDOM % ($2 - $1 + 1))); }
pause() { sleep "0.0$(between 1 9)"; }

on_swatch() { echo "$(pick SWATCH_X) $(pick SWATCH_Y)"; }
on_arrow() { pick ARROWS; }
on_slider() {
    local i=$((RANDOM % 3))
    echo "$(between "${SLIDER_LEFT[i]}" "${SLIDER_RIGHT[i]}") ${SLIDER_Y[i]}"
}
on_speed() { echo "$(between 282 300) $(pick SPEED_Y)"; }
anywhere() {
    case $((RANDOM % 4)) in
    0) on_swatch ;; 1) on_arrow ;; 2) on_slider ;; *) on_speed ;;
    esac
}

act() {
    local x y b k n i
    case $((RANDOM % 10)) in
    0 | 1)
        read -r x y < <(on_swatch)
        b=$(pick BUTTONS)
        echo "click $b on swatch ($x,$y)"
        panel_click "$x" "$y" "$b"
        ;;
    2 | 3)
        # A hold on an arrow, now and then with a second button or the pointer wandering off.
        read -r x y < <(on_arrow)
        b=$(pick BUTTONS)
        echo "hold $b on arrow ($x,$y)"
        panel_down "$x" "$y" "$b"
        pause
        if [ $((RANDOM % 3)) -eq 0 ]; then
            k=$(pick BUTTONS)
            [ "$k" = "$b" ] || { xdotool mousedown "$k"; pause; xdotool mouseup "$k"; }
        fi
        read -r x y < <(anywhere)
        [ $((RANDOM % 2)) -eq 0 ] && panel_move "$x" "$y"
        sleep "0.$(between 0 4)"
        xdotool mouseup "$b"
        ;;
    4)
        read -r x y < <(on_slider)
        b=$(pick BUTTONS)
        echo "drag $b along the slider at ($x,$y)"
        panel_down "$x" "$y" "$b"
        for i in $(seq 1 "$(between 1 6)"); do
            panel_move $((x + $(between -60 60))) $((y + $(between -8 8)))
            pause
        done
        xdotool mouseup "$b"
        ;;
    5)
        read -r x y < <(on_slider)
        n=$(between 1 6)
        echo "focus the slider at ($x,$y) and $n keys"
        panel_click "$x" "$y" 1
        for i in $(seq 1 "$n"); do
            press_key "$(pick KEYS)"
        done
        ;;
    6)
        read -r x y < <(on_slider)
        b=$((4 + RANDOM % 2))
        echo "wheel ($b) on the slider at ($x,$y)"
        panel_move "$x" "$y"
        xdotool click --repeat "$(between 1 4)" --delay 20 "$b"
        ;;
    7)
        read -r x y < <(on_speed)
        b=$(pick BUTTONS)
        echo "click $b on a speed at ($x,$y)"
        panel_click "$x" "$y" "$b"
        ;;
    8)
        read -r x y < <(anywhere)
        b=$(pick BUTTONS)
        echo "double click $b at ($x,$y)"
        panel_move "$x" "$y"
        xdotool click --repeat 2 --delay 40 "$b"
        ;;
    *)
        # On the overlay: its centre is a stroke; 300 px out is see-through.
        b=$(pick BUTTONS)
        x=$((RANDOM % 2 == 0 ? 486 : 186))
        echo "click $b on the overlay at ($x,486)"
        xdotool mousemove --window "$OVERLAY" "$x" 486 click "$b"
        ;;
    esac
}

start_x
start_program
for action in $(seq 1 "$ACTIONS"); do
    printf '%3d ' "$action"
    act
    pause
    expect_running "after action $action"
done
# Whatever the session left held or focused, closing still ends the program cleanly.
xdotool mouseup 1 mouseup 2 mouseup 3 2>/dev/null || true
close_and_expect_clean_exit "$CLOSE"
