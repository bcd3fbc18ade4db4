#!/usr/bin/env bash
# The control panel as drawn on screen, compared with its layout (colour swatches, the colour
# labels' text, the arrow pictures, the chosen speed), and every way a person closes it ending
# the program cleanly.
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

start_x 1920x1080
start_program

# Bring the panel above the overlay, whose strokes would otherwise cross it.
timeout 5 xdotool windowactivate --sync "$PANEL" >/dev/null 2>&1 || true
wait_until 20 eval '[ "$(stacking_list | tail -n1)" = "$(printf "0x%x" $((PANEL)))" ]' ||
    abort "the panel did not come to the front when activated"
read -r PX PY < <(client_pos "$PANEL")

# --- swatches: columns red, blue, aqua, lime; rows centre line, large ticks, small ticks -----
rows=()
for y in 114 134 154; do
    for xc in "97 FF0000" "121 0000FF" "145 00FFFF" "169 00FF00"; do
        read -r x colour <<<"$xc"
        rows+=("$((PX + x + 7)) $((PY + y + 7)) $colour")
    done
done
expect_pixels "swatch centre" "${rows[@]}"

crop=$ARTIFACTS/panel.png
convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "351x180+$PX+$PY" +repage "$crop"
echo "     panel: screenshot of the control panel saved as $crop"

# Swatch edges: each is 15x15, so the pixel just outside is no longer the swatch's colour.
for xc in "97 FF0000" "121 0000FF" "145 00FFFF" "169 00FF00"; do
    read -r x colour <<<"$xc"
    inside=$(count_colour $((PX + x + 2)) $((PY + 116)) 11 11 "$colour" 0)
    check "swatch at x=$x is solid $colour inside (got $inside of 121 pixels)" [ "$inside" -eq 121 ]
    outside=$(count_colour $((PX + x - 4)) $((PY + 114)) 3 15 "$colour" 0)
    outside=$((outside + $(count_colour $((PX + x + 16)) $((PY + 114)) 3 15 "$colour" 0)))
    check "swatch at x=$x ends within its 15 px (found $outside of its colour beside it)" [ "$outside" -eq 0 ]
done

# --- the labels' text takes the colour chosen for their part ---------------------------------
label_case() {
    local name=$1 x=$2 y=$3 w=$4 h=$5 want=$6 other=$7 n m
    n=$(count_colour $((PX + x)) $((PY + y)) "$w" "$h" "$want" 40)
    m=$(count_colour $((PX + x)) $((PY + y)) "$w" "$h" "$other" 40)
    check "label '$name' is written in #$want ($n such pixels, $m of #$other)" \
        eval "[ $n -ge 30 ] && [ $m -eq 0 ]"
}
label_case "Centre line" 16 114 62 15 FF0000 00FF00
label_case "Large ticks" 16 133 63 15 FF0000 00FF00
label_case "Small ticks" 16 153 61 15 00FF00 FF0000

# --- arrow buttons: a dark picture with a white arrow pointing its way ------------------------
# Prints the row and column (0..26) where the white of the picture is widest: an arrow's head
# is wider than its shaft, so that lies on the side it points to.
arrow_profile() {
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "27x27+$1+$2" +repage \
        -depth 8 txt:- | awk '
        /^[0-9]/ {
            split($1, p, /[,:]/); split($2, v, /[(),]/)
            if (v[2] > 220 && v[3] > 220 && v[4] > 220) { row[p[2]]++; col[p[1]]++ }
        }
        END {
            br = 0; bc = 0
            for (i = 0; i < 27; i++) { if (row[i] > row[br]) br = i; if (col[i] > col[bc]) bc = i }
            print br, bc
        }'
}

for arrow in "up 223 96" "down 223 140" "left 198 118" "right 248 118"; do
    read -r name x y <<<"$arrow"
    bx=$((PX + x))
    by=$((PY + y))
    dark=$(count_colour "$bx" "$by" 27 27 202020 40)
    white=$(count_colour "$bx" "$by" 27 27 FFFFFF 30)
    check "$name arrow button shows a dark picture ($dark dark, $white white of 729 pixels)" \
        eval "[ $dark -ge 300 ] && [ $white -ge 60 ]"
    read -r widest_row widest_col < <(arrow_profile "$bx" "$by")
    case $name in
        up) ok=$((widest_row < 13)) ;;
        down) ok=$((widest_row > 13)) ;;
        left) ok=$((widest_col < 13)) ;;
        right) ok=$((widest_col > 13)) ;;
    esac
    check "$name arrow points $name (widest white row $widest_row, column $widest_col)" [ "$ok" -eq 1 ]
done

# --- speed: "Medium" is chosen at start ------------------------------------------------------
for radio in "Slow 102 FFFFFF" "Medium 127 !FFFFFF" "Fast 152 FFFFFF"; do
    read -r name y colour <<<"$radio"
    expect_pixels "radio button '$name' $([ "$colour" = FFFFFF ] && echo unchecked || echo checked)" \
        "$((PX + 289)) $((PY + y)) $colour"
done

# --- closing the panel ends the program ------------------------------------------------------
close_with_alt_f4() {
    timeout 5 xdotool windowactivate --sync "$PANEL" >/dev/null 2>&1 || true
    wait_until 20 eval 'same_window "$(active_window)" "$PANEL"' || return 1
    xdotool key alt+F4
}

# The close button sits in the title bar's right end (openbox's default layout).
close_with_title_button() {
    local fx fy right top w h
    read -r fx fy < <(client_pos "$PANEL")
    read -r _ right top _ < <(frame_extents "$PANEL")
    read -r w h < <(client_size "$PANEL")
    # 11 px in from the frame's right edge, halfway down the title bar.
    xdotool mousemove $((fx + w + right - 11)) $((fy - top / 2)) click 1
}

close_with_wm_delete() { wmctrl -i -c "$PANEL"; }

first=1
for way in alt_f4 title_button wm_delete; do
    if [ "$way" = wm_delete ] && ! command -v wmctrl >/dev/null 2>&1; then
        fail "wmctrl is missing: cannot close the panel through the window manager (apt-get install wmctrl)"
        continue
    fi
    [ "$first" -eq 1 ] || start_program
    first=0
    if ! "close_with_$way"; then
        fail "closing the panel with $way: could not make it the active window"
        stop_program
        continue
    fi
    wait_exit 5
    check "closing the panel with $way ends the program with status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]
    stop_program
done

finish
