#!/usr/bin/env bash
# The live focus reading of the Windows build under Wine: a small Windows program of the
# test's own (show-frame.exe) shows a frame of known truth full-screen beneath the guide, and
# sparvel-mask-guide.exe --focus-reading --log --serve reads it through the Windows screen
# capture, serves it to Linux curl on loopback, follows the picture when it moves, gives no
# number without a pattern, and goes on as the plain guide once "Focus Reading" is closed. It
# also says which capture path read: Wine 8 has no desktop duplication (DuplicateOutput answers
# E_NOTIMPL), so the program must fall back from DXGI to GDI, and GDI is what is read through.
#
# SPARVEL_WINE_DPI=120, 144 or 192 runs it with Wine's display scaling at 125, 150 or 200 %
# (Wine's LogPixels); the guide stays centred, so the frame's crossing is still the centre.
#
# usage: bash live-reading-under-wine.sh FOLDER-WITH-sparvel-mask-guide.exe sparvel-make-frame
set -euo pipefail

PACKAGE=$(cd "${1:?usage: live-reading-under-wine.sh FOLDER sparvel-make-frame}" && pwd)
MAKE_FRAME=${2:?usage: live-reading-under-wine.sh FOLDER sparvel-make-frame}
[ -f "$PACKAGE/sparvel-mask-guide.exe" ] || { echo "No sparvel-mask-guide.exe in $PACKAGE" >&2; exit 2; }
command -v wine >/dev/null || { echo "wine is missing: apt-get install wine wine64" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-session.sh"

LAUNCH_DIR=$(mktemp -d /tmp/wine-launch.XXXXXX)
wine_launcher "$LAUNCH_DIR" "$PACKAGE/sparvel-mask-guide.exe"
export E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$PACKAGE")/wine-artifacts}
export E2E_START_SECONDS=${E2E_START_SECONDS:-60}
# shellcheck source=tests/e2e/common.sh
source "$here/../e2e/common.sh" "$LAUNCH_DIR/sparvel-mask-guide"

FRAME_PID=
CONTROL=$E2E_TMP/show-frame.control
stop_all() {
    local rc=$?
    [ -n "$FRAME_PID" ] && { echo quit >"$CONTROL"; sleep 0.5; stop_pid "$FRAME_PID"; }
    wine_stop
    rm -rf "$LAUNCH_DIR"
    (exit "$rc")
    cleanup
}
trap stop_all EXIT

# The overlay's centre at 1920 x 1080, where the star goes; the frame's crossing is its centre.
CX=960
CY=540
PHI=35
ERROR=1.25
LOG=$E2E_TMP/readings.csv

"$MAKE_FRAME" "$E2E_TMP/frame.png" width=300 height=300 crossingX=150 crossingY=150 phiCentral=$PHI \
    focusError=$ERROR stretch8Bit=1 gain=1 readNoise=5 >/dev/null || abort "cannot make the test frame"
"$MAKE_FRAME" "$E2E_TMP/blank.png" width=300 height=300 spikePeak=0 corePeak=0 stretch8Bit=1 \
    stretchWhite=700 gain=1 readNoise=5 >/dev/null || abort "cannot make the blank frame"
# Windows loads BMP without any library: 24-bit colour, grey as it is.
for name in frame blank; do
    convert "$E2E_TMP/$name.png" -type TrueColor "BMP3:$E2E_TMP/$name.bmp" || abort "cannot convert $name.png"
done

start_x 1920x1080
wine_boot
DPI=${SPARVEL_WINE_DPI:-96}
if [ "$DPI" != 96 ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    wineserver -p
fi
echo "     $E2E_NAME: Wine at $DPI dpi ($((DPI * 100 / 96)) %)"
SHOW_FRAME=$(build_windows_tool show-frame -lgdi32)

# show PICTURE X Y: the frame window shows PICTURE with its top left at (X, Y).
show() { echo "$2 $3 $(win_path "$E2E_TMP/$1.bmp")" >"$CONTROL"; }
show frame $((CX - 150)) $((CY - 150))
wine "$SHOW_FRAME" "$(win_path "$CONTROL")" >"$E2E_TMP/show-frame.log" 2>&1 &
FRAME_PID=$!
wait_until 60 eval '[ -n "$(find_client "Star Frame")" ]' || abort "the frame window did not appear"
wait_until 10 eval '[ "$(screenshot; pixel 0 0)" = 000000 ]' || abort "the frame window is not shown"

# Served as well, on loopback, where Linux curl asks for the reading.
HTTP=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "--focus-reading --log $(win_path "$LOG") --serve 127.0.0.1:$HTTP" >"$LAUNCH_DIR/arguments"
start_program
wait_until 30 eval '[ -n "$(find_client "Focus Reading")" ]' || abort "no Focus Reading window"
READING=$(find_client "Focus Reading")
check "the Focus Reading window is shown" is_viewable "$READING"
save_shot reading >/dev/null

# readings_after LINE COUNT: waits for COUNT readings logged after line LINE; prints them.
readings_after() {
    local from=$1 count=$2
    wait_until 40 eval '[ $(( $(log_lines) - from )) -ge '"$count"' ]' || return 1
    tail -n +"$((from + 1))" "$LOG" | head -n "$count" | tr -d '\r'
}
# median COLUMN: the median of a CSV column over the lines on stdin with status ok.
median() {
    awk -F, -v c="$1" '$2 == "ok" { print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
difference() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }

# ---- which capture path reads ---------------------------------------------------------------
wait_until 20 grep -q "the screen is read through" "$APP_LOG" || true
PATH_LINE=$(grep -m1 "the screen is read through" "$APP_LOG" | tr -d '\r' || true)
echo "     $E2E_NAME: ${PATH_LINE:-the program did not say which capture path reads}"
check "under Wine the screen is read through GDI, after DXGI Desktop Duplication was found missing" \
    eval '[[ $PATH_LINE == *"read through GDI (BitBlt) (DXGI Desktop Duplication is not available"* ]]'

# ---- the frame under the guide is read ----------------------------------------------------
sleep 1
BEFORE=$(readings_after "$(log_lines)" 10) || abort "fewer than 10 readings in 40 s: $(tail -n3 "$LOG" 2>/dev/null)"
OK=$(echo "$BEFORE" | awk -F, '$2 == "ok"' | wc -l)
[ "$OK" -ge 8 ] && pass "read the frame: $OK of 10 readings ok" ||
    abort "read the frame: only $OK of 10 readings ok: $(echo "$BEFORE" | cut -d, -f2 | sort | uniq -c | tr '\n' ' ')"
E=$(echo "$BEFORE" | median 3)
SIGMA=$(echo "$BEFORE" | median 4)
PHI_READ=$(echo "$BEFORE" | median 6)
X0=$(echo "$BEFORE" | median 10)
Y0=$(echo "$BEFORE" | median 11)
check "focus error $E px (sigma $SIGMA) is the truth $ERROR within 0.1 px" near "$E" "$ERROR" 0.1
check "central spike at $PHI_READ deg, truth $PHI, within 0.1 deg" near "$PHI_READ" "$PHI" 0.1
check "crossing at $X0,$Y0 on the screen: the frame's crossing is at $CX,$CY" \
    eval 'near "$X0" "$CX" 0.3 && near "$Y0" "$CY" 0.3'

SERVED=$(curl -s --max-time 5 "http://127.0.0.1:$HTTP/api/v1/reading" | tr -d '\r' || true)
SERVED_E=$(sed -n 's/.*"focus_error_px":\([-0-9.e]*\).*/\1/p' <<<"$SERVED")
check "served over HTTP: GET /api/v1/reading from Linux curl gives ${SERVED_E:-no number} px, the truth $ERROR within 0.1 px" \
    eval '[ -n "$SERVED_E" ] && near "$SERVED_E" "$ERROR" 0.1'

# ---- moving the picture moves what is read ------------------------------------------------
# A change on the screen is waited for in the log's last line (the screen as the reading last
# saw it), so that the readings judged after it are of the new picture.
last_reading() { tail -n 1 "$LOG" 2>/dev/null | tr -d '\r'; }
last_x_moved() {
    last_reading | awk -F, -v x0="$X0" '$2 == "ok" && $10 - x0 >= 5 && $10 - x0 <= 9 { found = 1 }
        END { exit !found }'
}
last_not_ok() { last_reading | awk -F, '$2 != "ok" && $2 != "status" { found = 1 } END { exit !found }'; }
show frame $((CX - 150 + 7)) $((CY - 150 - 4))
wait_until 60 last_x_moved || abort "the reading did not follow the moved picture"
MOVED=$(readings_after "$(log_lines)" 10) || abort "the reading stopped after the picture moved"
X1=$(echo "$MOVED" | median 10)
Y1=$(echo "$MOVED" | median 11)
check "the picture moved by (7, -4): the crossing moved from $X0,$Y0 to $X1,$Y1" \
    eval 'near "$(difference "$X1" "$X0")" 7 0.1 && near "$(difference "$Y1" "$Y0")" -4 0.1'

# ---- no pattern, no number ----------------------------------------------------------------
show blank $((CX - 150)) $((CY - 150))
wait_until 60 last_not_ok || abort "the reading did not see the blank frame"
BLANK_READINGS=$(readings_after "$(log_lines)" 10) || abort "the reading stopped on the blank frame"
check "a frame without a pattern gives no number" \
    eval '[ -z "$(echo "$BLANK_READINGS" | awk -F, "\$2 == \"ok\" || \$3 != \"\"")" ]'

# ---- closing "Focus Reading" ----------------------------------------------------------------
wmctrl -i -c "$READING"
wait_until 10 eval '! is_viewable "$READING"' && pass "Focus Reading closes" || fail "Focus Reading did not close"
sleep 0.5
LINES=$(log_lines)
sleep 1
check "no reading is logged once it is closed" eval '[ "$(log_lines)" -eq "$LINES" ]'
check "the program goes on" app_running
check "overlay and panel are still shown" eval 'is_viewable "$OVERLAY" && is_viewable "$PANEL"'
wmctrl -i -c "$PANEL"
wait_exit 20
check "closing the panel still ends the program with status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]

# ---- a capture path that cannot work: a message, no reading, no crash ------------------------
# Kept to DXGI, which Wine lacks, the program must say why it cannot read and go on as the guide.
rm -f "$LOG"
export SPARVEL_CAPTURE=dxgi
start_program
unset SPARVEL_CAPTURE
wait_until 30 eval '[ -n "$(find_client "Focus Reading")" ]' && pass "kept to DXGI: Focus Reading is shown" ||
    fail "kept to DXGI: no Focus Reading window"
sleep 2
check "kept to DXGI: the program runs on" app_running
check "kept to DXGI: no reading is logged" eval '! tail -n +2 "$LOG" 2>/dev/null | grep -q ,ok,'
save_shot dxgi-only >/dev/null
wmctrl -i -c "$PANEL"
wait_exit 20
check "kept to DXGI: closing the panel ends the program with status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]
stop_program

echo "n/a  $E2E_NAME: DXGI Desktop Duplication — Wine 8 does not implement it; only a real Windows 8 or later machine reads through it"
[ "$DPI" = 96 ] && echo "n/a  $E2E_NAME: display scaling above 100 % — Wine runs at 96 dpi here"
echo "n/a  $E2E_NAME: a locked workstation — Wine has no secure desktop"
finish
