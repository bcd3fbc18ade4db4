#!/usr/bin/env bash
# Nudging stops on the screen when the hand stops: 50 ms after an arrow held at "Fast" is let
# go, the overlay stands where the program will leave it, with no queued moves still arriving.
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

start_x 1920x1080
start_program

panel_click 300 20
wait_until 20 eval 'same_window "$(active_window)" "$PANEL"' || abort "the panel did not become active"
panel_click 289 152 # "Fast"
sleep 0.2

# release_case ARROW X Y: holds the arrow 0.4 s, then compares the position 50 ms after the
# release with the one the overlay keeps over the next second.
release_case() {
    local arrow=$1 sx sy early settled i
    read -r sx sy < <(panel_xy "$2" "$3")
    xdotool mousemove "$sx" "$sy" mousedown 1
    sleep 0.4
    xdotool mouseup 1
    sleep 0.05
    early=$(overlay_pos)
    settled=$early
    for i in 1 2 3 4 5; do
        sleep 0.2
        settled=$(overlay_pos)
    done
    check "50 ms after letting go of $arrow at Fast the overlay is where it stays" \
        eval "[ '$early' = '$settled' ] || { echo 'at 50 ms: $early, later: $settled' >&2; false; }"
}

for round in 1 2; do
    release_case right 261 131
    release_case left 211 131
    release_case down 236 153
    release_case up 236 109
done
finish
