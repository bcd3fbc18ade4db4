#!/usr/bin/env bash
# The Windows build as a Windows user would first meet it, run under Wine on Xvfb with
# openbox: both windows and their places, the see-through and click-through rest of the
# overlay, exact stroke colours, the panel kept off the task bar, nudging, recolouring, and
# closing either window ending the program with status 0. Wine maps each Windows window to an
# X window (a window region becomes an X shape), so the X tools of the Linux checks see it.
#
# With the Linux test tool that makes frames of known truth, sparvel-focus.exe is also checked:
# it must read the same focus error from a PNG and a FITS file as a Windows user would get.
#
# usage: bash under-wine.sh path/to/sparvel-mask-guide-windows [path/to/sparvel-make-frame]
set -euo pipefail

PACKAGE=$(cd "${1:?usage: under-wine.sh FOLDER-WITH-sparvel-mask-guide.exe [sparvel-make-frame]}" && pwd)
MAKE_FRAME=${2:-}
[ -f "$PACKAGE/sparvel-mask-guide.exe" ] || { echo "No sparvel-mask-guide.exe in $PACKAGE" >&2; exit 2; }
command -v wine >/dev/null || { echo "wine is missing: apt-get install wine wine64" >&2; exit 2; }

# The Linux checks' helpers start "the program" as a command: here a launcher of the same name
# that runs the .exe under Wine, without the Linux platform choice the helpers export.
LAUNCH_DIR=$(mktemp -d /tmp/wine-launch.XXXXXX)
cat >"$LAUNCH_DIR/sparvel-mask-guide" <<LAUNCHER
#!/bin/sh
unset QT_QPA_PLATFORM
exec wine "$PACKAGE/sparvel-mask-guide.exe"
LAUNCHER
chmod +x "$LAUNCH_DIR/sparvel-mask-guide"
export E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$PACKAGE")/wine-artifacts}
# Wine loads Qt's DLLs through its own loader, slower than a native start, more so on a busy machine.
export E2E_START_SECONDS=${E2E_START_SECONDS:-60}
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/common.sh" "$LAUNCH_DIR/sparvel-mask-guide"

# A fresh Wine prefix each run, quiet, without the .NET and HTML engines it would offer to
# download.
export WINEPREFIX=$E2E_TMP/wine
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
stop_wine() {
    local rc=$?
    wineserver -k 2>/dev/null || true
    rm -rf "$LAUNCH_DIR"
    (exit "$rc")
    cleanup
}
trap stop_wine EXIT

# not_shown WHAT WHY: something Wine cannot show; said aloud, counted neither way.
NOT_SHOWN=()
not_shown() {
    echo "n/a  $E2E_NAME: $1 — $2"
    NOT_SHOWN+=("$1")
}

RED=FF0000
LIME=00FF00
BLUE=0000FF
CX=960
CY=540

# What Windows itself records of the two windows (outer and client rectangles, the foreground
# window, their order), read by a small Windows program of the test's own in the same Wine.
REPORT_EXE=$E2E_TMP/window-report.exe
x86_64-w64-mingw32-gcc -O2 -o "$REPORT_EXE" "$(dirname "${BASH_SOURCE[0]}")/window-report.c" ||
    abort "could not build the window report (x86_64-w64-mingw32-gcc, from scripts/build-windows)"
windows_report() { wine "$REPORT_EXE" "$OVERLAY_TITLE" "Control Panel" 2>/dev/null | tr -d '\r'; }
# windows_rect TITLE outer|client: "left top right bottom" of the outer rectangle, or
# "left top width height" of the client area, as Windows records them.
windows_rect() {
    local rects
    rects=$(windows_report | sed -n "s/^window $1 outer //p")
    if [ "$2" = outer ]; then echo "${rects% client *}"; else echo "${rects#* client }"; fi
}
# windows_line KEY: the report's line for foreground or order, without the key.
windows_line() { windows_report | sed -n "s/^$1 //p"; }

start_x 1920x1080
started=$(date +%s)
wineboot -i >"$E2E_TMP/wineboot.log" 2>&1 || abort "could not set up a Wine prefix: $(tail -n3 "$E2E_TMP/wineboot.log")"
# Wine has no Arial, the panel's font; its stand-in would be wider and clip the labels.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
wineserver -w
# Kept running, so that each start of the program does not start Wine afresh.
wineserver -p
echo "     $E2E_NAME: Wine $(wine --version 2>/dev/null) prefix ready in $(($(date +%s) - started)) s"

start_program
save_shot at-start >/dev/null

# --- windows ----------------------------------------------------------------------------------
check "overlay title is 'sparvel-mask-guide'" [ "$(window_name "$OVERLAY")" = sparvel-mask-guide ]
check "panel title is 'Control Panel'" [ "$(window_name "$PANEL")" = "Control Panel" ]
[ "$(client_pos "$OVERLAY")" = "474 54" ] && pass "overlay client at (474,54)" ||
    fail "overlay client at ($(client_pos "$OVERLAY")), expected (474,54)"
[ "$(client_size "$OVERLAY")" = "972 972" ] && pass "overlay is 972x972" ||
    fail "overlay is $(client_size "$OVERLAY" | tr ' ' x), expected 972x972"
[ "$(frame_extents "$OVERLAY" | tr -s ' ')" = "0 0 0 0" ] && pass "overlay has no border or title bar" ||
    fail "overlay frame extents are '$(frame_extents "$OVERLAY")', expected none"
# The panel's frame is Windows' own: its outer corner is where Windows records it. openbox
# draws its own frame around the client area under Wine, so the X frame is not the one checked.
read -r ol ot _ < <(windows_rect "Control Panel" outer)
[ "$ol $ot" = "960 360" ] && pass "Windows has the panel's outer corner at (960,360)" ||
    fail "Windows has the panel's outer corner at ($ol,$ot), expected (960,360)"
read -r wl wt ww wh < <(windows_rect "Control Panel" client)
[ "$ww $wh" = "351 180" ] && pass "Windows has the panel's client area 351x180" ||
    fail "Windows has the panel's client area ${ww}x$wh, expected 351x180"
[ "$(client_size "$PANEL")" = "351 180" ] && pass "panel client area on the screen is 351x180" ||
    fail "panel client area on the screen is $(client_size "$PANEL" | tr ' ' x), expected 351x180"
[ "$(client_pos "$PANEL")" = "$wl $wt" ] && pass "the panel's client area shows where Windows has it ($wl,$wt)" ||
    fail "the panel's client area shows at ($(client_pos "$PANEL")), Windows has it at ($wl,$wt)"

# Wine puts an owned window off the task bar the way Windows does, and says so to the window
# manager; the overlay, which owns nothing, stays on it.
check "panel is kept out of the task bar" eval 'net_wm_state "$PANEL" | grep -q _NET_WM_STATE_SKIP_TASKBAR'
check "overlay is in the task bar" eval '! net_wm_state "$OVERLAY" | grep -q _NET_WM_STATE_SKIP_TASKBAR'
taskbar=0
for w in $(client_list); do
    net_wm_state "$w" | grep -q _NET_WM_STATE_SKIP_TASKBAR || taskbar=$((taskbar + 1))
done
check "the overlay is the program's only task-bar entry ($taskbar found)" [ "$taskbar" -eq 1 ]

# --- the default guide: white is see-through, the strokes keep their exact colours --------------
expect_pixels "default guide" \
    "959 $((CY - 100)) $RED" "960 $((CY + 100)) $RED" "$((CX - 10)) 539 $RED" "$((CX + 9)) 540 $RED" \
    "$((CX + 76)) $((CY + 63)) $RED near" "$((CX - 76)) $((CY - 63)) $RED near" \
    "$((CX + 71)) $((CY + 71)) $LIME near" "$((CX - 71)) $((CY - 71)) $LIME near" \
    "958 $((CY - 60)) $ROOT_COLOUR" "$((CX - 40)) $((CY + 40)) $ROOT_COLOUR" \
    "$((CX - 200)) $CY $ROOT_COLOUR" "480 60 $ROOT_COLOUR" "1440 1020 $ROOT_COLOUR"
save_shot default-guide >/dev/null
expect_only_colours "default guide, left of the panel" 474 54 486 972 "$ROOT_COLOUR" "$RED" "$LIME"
# Below the panel's frame as drawn (openbox's, under Wine).
read -r _ _ _ pb < <(frame_extents "$PANEL")
below=$((wt + wh + pb))
expect_only_colours "default guide, below the panel" 960 "$below" 486 $((1026 - below)) "$ROOT_COLOUR" "$RED" "$LIME"

# --- click-through ------------------------------------------------------------------------------
expect_window_under "transparent corner" 480 60 not-overlay
expect_window_under "transparent inside the tick circle" $((CX - 40)) $((CY + 40)) not-overlay
expect_window_under "centre line" 959 $((CY - 80)) overlay
expect_window_under "large tick at 40 degrees" $((CX + 76)) $((CY + 63)) overlay
# Right after start-up the overlay is the foreground window and lies above the panel, in
# Windows' own records and in the X stacking order. Wine 8 never asks the X window manager to
# activate a window (it sends no _NET_ACTIVE_WINDOW), so X's focus stays with the panel, the
# last window mapped; the X active window is therefore not what is checked.
check "Windows has the overlay as the foreground window after start-up" \
    [ "$(windows_line foreground)" = "$OVERLAY_TITLE" ]
check "Windows has the overlay above the panel after start-up" \
    [ "$(windows_line order)" = "$OVERLAY_TITLE / Control Panel" ]
check "the overlay lies above the panel on the screen" \
    [ "$(stacking_list | grep -ixE "$OVERLAY|$PANEL" | tail -n1)" = "$OVERLAY" ]
# A click on a see-through pixel above the panel must reach the panel, which then becomes the
# active window.
panel_click 300 20
check "a click on a see-through pixel of the overlay reaches the panel beneath" \
    wait_until 20 eval 'same_window "$(active_window)" "$PANEL"'

# --- a swatch recolours ---------------------------------------------------------------------------
panel_click $((121 + 7)) $((114 + 7))
expect_pixels "after choosing blue for the centre line" "959 $((CY - 100)) $BLUE" "959 $((CY + 80)) $BLUE" \
    "$((CX - 76)) $((CY + 63)) $RED near" "$((CX - 40)) $((CY + 40)) $ROOT_COLOUR"
expect_only_colours "blue centre line, left of the panel" 474 54 486 972 "$ROOT_COLOUR" "$BLUE" "$RED" "$LIME"
save_shot blue-centre-line >/dev/null
panel_click $((97 + 7)) $((114 + 7))
expect_pixels "back to red for the centre line" "959 $((CY - 100)) $RED"

# --- holding an arrow nudges; the picture and its shape go along ---------------------------------
read -r x0 y0 < <(overlay_pos)
read -r ax ay < <(panel_xy 236 109)
xdotool mousemove "$ax" "$ay" mousedown 1
sleep 0.5
xdotool mouseup 1
sleep 0.5
read -r x1 y1 < <(overlay_pos)
moved=$((y0 - y1))
check "holding the up arrow for 0.5 s moves the overlay up by 5..60 px (moved $moved)" \
    eval "[ $moved -gt 5 ] && [ $moved -lt 60 ]"
check "holding up leaves the overlay's left edge alone (was $x0, now $x1)" [ "$x1" = "$x0" ]
cy=$((CY - moved))
expect_pixels "guide after moving up $moved px" "959 $((cy + 100)) $RED" "959 $((CY + 105)) $ROOT_COLOUR"
expect_window_under "after moving up" 959 $((cy + 80)) overlay
expect_window_under "after moving up" 959 $((CY + 105)) not-overlay
save_shot after-nudge >/dev/null

# --- closing either window ends the program with status 0 -----------------------------------------
close_panel_with_alt_f4() {
    timeout 5 xdotool windowactivate --sync "$PANEL" >/dev/null 2>&1 || true
    wait_until 20 eval 'same_window "$(active_window)" "$PANEL"' && xdotool key alt+F4
}
close_overlay_with_alt_f4() {
    timeout 5 xdotool windowactivate --sync "$OVERLAY" >/dev/null 2>&1 || true
    wait_until 20 eval 'same_window "$(active_window)" "$OVERLAY"' && xdotool key alt+F4
}
close_panel_with_wm_delete() { wmctrl -i -c "$PANEL"; }
close_overlay_with_wm_delete() { wmctrl -i -c "$OVERLAY"; }

first=1
for way in panel_with_alt_f4 panel_with_wm_delete overlay_with_alt_f4 overlay_with_wm_delete; do
    [ "$first" -eq 1 ] || start_program
    first=0
    if ! "close_$way"; then
        fail "closing the $way: could not make the window active"
        stop_program
        continue
    fi
    wait_exit 10
    check "closing the ${way//_/ } ends the program with status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]
    stop_program
done

# --- sparvel-focus.exe reads files of known truth ----------------------------------------------
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
# focus_tool ARG...: runs sparvel-focus.exe, Unix paths turned into Windows ones; sets
# TOOL_OUTPUT and TOOL_STATUS.
focus_tool() {
    local args=() a
    for a in "$@"; do
        if [[ $a == /* ]]; then args+=("$(winepath -w "$a" 2>/dev/null)"); else args+=("$a"); fi
    done
    TOOL_STATUS=0
    TOOL_OUTPUT=$(wine "$PACKAGE/sparvel-focus.exe" "${args[@]}" 2>/dev/null) || TOOL_STATUS=$?
    TOOL_OUTPUT=${TOOL_OUTPUT//$'\r'/}
}
json_number() { sed -n "s/.*\"$1\":\([-0-9.e]*\).*/\1/p" <<<"$2"; }
# png_to_fits PNG FITS: the 16-bit frame as a FITS primary array. Debian 12's ImageMagick writes
# no FITS (it fails without a word), so the file is written here: 80-character header cards in
# 2880-byte blocks, rows bottom-up as FITS has them, and unsigned pixels as signed 16-bit with
# BZERO 32768 (the top bit flipped).
png_to_fits() {
    convert "$1" -depth 16 "PGM:$E2E_TMP/frame.pgm" || return 1
    python3 - "$E2E_TMP/frame.pgm" "$2" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
width, height, maxval = (int(v) for v in header.groups())
assert maxval == 65535
pixels = data[header.end():header.end() + 2 * width * height]
rows = [bytearray(pixels[2 * width * y:2 * width * (y + 1)]) for y in range(height)]
body = bytearray()
for row in reversed(rows):
    row[0::2] = bytes(b ^ 0x80 for b in row[0::2])
    body += row
cards = ["SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
         f"NAXIS1  = {width:20d}", f"NAXIS2  = {height:20d}", "BZERO   =                32768",
         "BSCALE  =                    1", "END"]
text = "".join(card.ljust(80) for card in cards).encode("ascii")
text += b" " * (-len(text) % 2880)
body += b"\0" * (-len(body) % 2880)
open(sys.argv[2], "wb").write(text + body)
PY
}

if [ ! -f "$PACKAGE/sparvel-focus.exe" ]; then
    fail "the package has no sparvel-focus.exe"
elif [ -z "$MAKE_FRAME" ] || [ ! -x "$MAKE_FRAME" ]; then
    not_shown "sparvel-focus.exe reading a frame" "no sparvel-make-frame was given to make one"
else
    TRUTH=0.8
    "$MAKE_FRAME" "$E2E_TMP/frame.png" width=300 height=300 crossingX=150 crossingY=150 \
        phiCentral=70 focusError=$TRUTH gain=1 readNoise=5 >/dev/null || abort "cannot make the test frame"
    png_to_fits "$E2E_TMP/frame.png" "$E2E_TMP/frame.fits" || abort "cannot turn the test frame into FITS"
    for file in frame.png frame.fits; do
        focus_tool --json "$E2E_TMP/$file"
        e=$(json_number focus_error_px "$TOOL_OUTPUT")
        check "sparvel-focus.exe reads $file: status 0 and focus error ${e:-none} px within 0.05 px of $TRUTH" \
            eval '[ "$TOOL_STATUS" = 0 ] && [ -n "$e" ] && near "$e" "$TRUTH" 0.05'
    done
    focus_tool "$E2E_TMP/no-such-frame.fits"
    check "sparvel-focus.exe on a missing file: status 2 and its row says 'unreadable  no such file' (got $TOOL_STATUS)" \
        eval '[ "$TOOL_STATUS" = 2 ] && grep -q "no-such-frame.fits *unreadable *no such file" <<<"$TOOL_OUTPUT"'
fi

# --- what Wine cannot show ----------------------------------------------------------------------
not_shown "the Windows window manager (DWM): stacking, activation, the task bar itself" \
    "Wine hands its windows to openbox here"
not_shown "keyboard focus on the overlay after start-up" \
    "Wine 8 sends openbox no activation request, so X focus stays on the panel; Windows' own records are checked instead"
not_shown "display scaling above 100 %" "Wine runs at 96 dpi, so the guide's device-pixel shape is checked at scale 1 only"
not_shown "an MSVC build" "only MinGW-w64 cross-compiles on Debian"
echo "     $E2E_NAME: screenshots in $ARTIFACTS"
finish
