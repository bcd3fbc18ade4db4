#!/usr/bin/env bash
# The Windows build on the network under Wine, against our Alpaca test server on loopback (the
# Linux tests' server, with the simulated optics as its helper): sparvel-focus.exe reads a
# camera's frames against the optics' truth, finds the server by discovery asked of loopback,
# focuses with the closed loop without leaving the range it is given, halts the focuser on
# Ctrl-C, and serves its readings over HTTP to Linux curl. Only 127.0.0.1 is used; every wait
# is bounded.
#
# usage: bash network-under-wine.sh FOLDER-WITH-sparvel-focus.exe sparvel-alpaca-optics
set -euo pipefail

PACKAGE=$(cd "${1:?usage: network-under-wine.sh FOLDER sparvel-alpaca-optics}" && pwd)
OPTICS=${2:?usage: network-under-wine.sh FOLDER sparvel-alpaca-optics}
FOCUS_EXE=$PACKAGE/sparvel-focus.exe
[ -f "$FOCUS_EXE" ] || { echo "No sparvel-focus.exe in $PACKAGE" >&2; exit 2; }
[ -x "$OPTICS" ] || { echo "No optics helper at $OPTICS" >&2; exit 2; }
for tool in wine python3 curl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/lib.sh lists the packages" >&2; exit 2; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-session.sh"

LAUNCH_DIR=$(mktemp -d /tmp/wine-launch.XXXXXX)
wine_launcher "$LAUNCH_DIR" "$FOCUS_EXE"
export E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$PACKAGE")/wine-artifacts}
# shellcheck source=tests/e2e/common.sh
source "$here/../e2e/common.sh" "$LAUNCH_DIR/sparvel-mask-guide"
WORK=$E2E_TMP/alpaca
mkdir -p "$WORK"
# shellcheck source=tests/alpaca/alpaca_control.sh
source "$here/../alpaca/alpaca_control.sh"

BACKGROUND_PID=
stop_all() {
    local rc=$?
    stop_pid "$BACKGROUND_PID"
    stop_server
    wine_stop
    rm -rf "$LAUNCH_DIR"
    (exit "$rc")
    cleanup
}
trap stop_all EXIT

# focus ARG...: sparvel-focus.exe under Wine, at most 5 minutes; sets OUT (its standard output
# without carriage returns) and STATUS, its standard error in $E2E_TMP/focus.err.
focus() {
    STATUS=0
    OUT=$(timeout 300 wine "$FOCUS_EXE" "$@" 2>"$E2E_TMP/focus.err") || STATUS=$?
    OUT=${OUT//$'\r'/}
}
field() { sed -n "s/.*\"$1\":\\([^,}]*\\).*/\\1/p" <<<"$2"; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
all_near() { # VALUES TRUTH TOLERANCE
    local v
    for v in $1; do near "$v" "$2" "$3" || return 1; done
}
settings() { alpaca_settings "$1" || abort "the test server refused the settings $1"; }
# Every move the server was asked for lies within LOW..HIGH.
moves_within() {
    truth moves | tr -d '[] ' | tr ',' '\n' | awk -v lo="$1" -v hi="$2" \
        'NF && ($1 < lo || $1 > hi) { bad = 1 } END { exit bad }'
}

start_x 1024x768
wine_boot
alpaca_start || abort "the Alpaca test server did not start"
SERVER=127.0.0.1:$PORT
echo "     $E2E_NAME: the Alpaca test server at $SERVER, discovery on UDP $DISCOVERY_PORT"

# ---- what the builds say they can do ------------------------------------------------------------
focus --version
check "sparvel-focus.exe --version lists Alpaca devices and serving: $(grep 'built with' <<<"$OUT")" \
    eval 'grep "^built with:" <<<"$OUT" | grep -q "ASCOM Alpaca cameras and focusers" &&
          grep "^built with:" <<<"$OUT" | grep -q "serving the readings over HTTP"'

GUIDE_VERSION=$(timeout 60 wine "$PACKAGE/sparvel-mask-guide.exe" --version 2>/dev/null | tr -d '\r' || true)
check "sparvel-mask-guide.exe --version lists serving: $(grep 'built with' <<<"$GUIDE_VERSION")" \
    eval 'grep "^built with:" <<<"$GUIDE_VERSION" | grep -q "serving the readings over HTTP"'

# ---- frames from the camera, with the focuser's position ----------------------------------------
settings "best=50000&slope=0.002&position=50500"
TRUTH=$(truth focus_error)
focus --alpaca "$SERVER" --camera 0 --focuser 0 --frames 3 --exposure 0.1 --json
errors=$(grep '"status":"ok"' <<<"$OUT" | grep -o '"focus_error_px":[^,}]*' | cut -d: -f2 || true)
check "3 frames read through Alpaca (status $STATUS), each within 0.1 px of the truth $TRUTH px: ${errors//$'\n'/ }" \
    eval '[ "$STATUS" = 0 ] && [ "$(wc -w <<<"$errors")" = 3 ] && all_near "$errors" "$TRUTH" 0.1'
check "each reading carries the focuser's position 50500" \
    eval '[ "$(grep -c "\"position\":50500" <<<"$OUT")" = 3 ]'

settings "no_star=1"
focus --alpaca "$SERVER" --camera 0 --frames 1 --exposure 0.1 --json
check "a frame without a star: status 1, 'no_star' and no number (status $STATUS)" \
    eval '[ "$STATUS" = 1 ] && grep -q "\"status\":\"no_star\"" <<<"$OUT" &&
          grep -q "\"focus_error_px\":null" <<<"$OUT"'
settings "no_star=0"

# ---- discovery, asked of loopback only ------------------------------------------------------
focus --alpaca-discover "127.0.0.1:$DISCOVERY_PORT" --json
check "discovery over UDP finds the camera and the focuser at $SERVER (status $STATUS)" \
    eval '[ "$STATUS" = 0 ] && grep "\"server\":\"$SERVER\"" <<<"$OUT" | grep -q "\"name\":\"Sparvel Test Camera\"" &&
          grep "\"server\":\"$SERVER\"" <<<"$OUT" | grep -q "\"type\":\"Focuser\""'
NOBODY=$(free_port)
focus --alpaca-discover "127.0.0.1:$NOBODY"
check "discovery where nobody answers: status 1 and a one-line reason (status $STATUS)" \
    eval '[ "$STATUS" = 1 ] && [ "$(grep -c . "$E2E_TMP/focus.err")" = 1 ]'

# ---- the closed loop --------------------------------------------------------------------------
settings "backlash=400"
autofocus() {
    focus --alpaca "$SERVER" --camera 0 --focuser 0 --autofocus --exposure 0.2 --backlash 400 --json "$@"
}
# best focus, slope (px per step), start, largest single move
while read -r best slope start increment; do
    settings "best=$best&slope=$slope&maxincrement=$increment&position=$start&seed=$RANDOM&clear_moves=1"
    before=$(truth exposures)
    autofocus
    last=$(tail -n1 <<<"$OUT")
    e=$(truth focus_error)
    n=$(field exposures "$last")
    check "autofocus from $start (slope $slope, moves of at most $increment): focused in ${n:-?} exposures, the true error $e px within 0.05 px" \
        eval '[ "$STATUS" = 0 ] && grep -q "\"autofocus\":\"focused\"" <<<"$last" && near "$e" 0 0.05'
    check "autofocus from $start: no exposure while the focuser moved, and the server counted its $n exposures" \
        eval '[ "$(truth exposed_while_moving)" = 0 ] && [ $(($(truth exposures) - before)) = "$n" ]'
done <<'TABLE'
50000 0.002 47000 100000
50000 -0.002 52400 700
TABLE

# Best focus 3000 steps away, the range 1500: the loop gives up without leaving start +- range.
settings "best=50000&slope=0.002&maxincrement=100000&position=47000&clear_moves=1"
autofocus --range 1500
check "best focus out of range: status 1 (got $STATUS), every move within 47000 +- 1500: $(truth moves)" \
    eval '[ "$STATUS" = 1 ] && moves_within 45500 48500'

# Ctrl-C during a slow move: Wine turns SIGINT into the console's Ctrl-C event.
settings "speed=400&position=47000"
wine "$FOCUS_EXE" --alpaca "$SERVER" --camera 0 --focuser 0 --autofocus --exposure 0.2 \
    --backlash 400 --json >"$E2E_TMP/stop.out" 2>"$E2E_TMP/stop.err" &
BACKGROUND_PID=$!
wait_until 60 eval 'grep -q "\"exposure\":1" "$E2E_TMP/stop.out" && [ "$(truth moving)" = True ]' ||
    abort "the loop did not start moving the focuser: $(cat "$E2E_TMP/stop.err")"
halts=$(truth halts)
kill -INT "$BACKGROUND_PID"
stopped=0
wait_until 5 eval '! kill -0 "$BACKGROUND_PID" 2>/dev/null' && stopped=1
status=0
if [ "$stopped" = 1 ]; then wait "$BACKGROUND_PID" || status=$?; fi
BACKGROUND_PID=
check "Ctrl-C: the loop ends within 5 s with status 1 and says 'stopped' (status $status)" \
    eval '[ "$stopped" = 1 ] && [ "$status" = 1 ] && grep -q "\"autofocus\":\"stopped\"" "$E2E_TMP/stop.out"'
check "Ctrl-C: the focuser was halted and stands still" \
    eval '[ "$(truth halts)" -gt "$halts" ] && [ "$(truth moving)" = False ]'
settings "speed=20000"

# ---- the readings served over HTTP --------------------------------------------------------------
settings "best=50000&slope=0.002&position=51000"
TRUTH=$(truth focus_error)
served=0
for _ in 1 2 3; do
    HTTP=$(free_port)
    wine "$FOCUS_EXE" --alpaca "$SERVER" --camera 0 --frames 1000 --exposure 0.2 --json \
        --serve "127.0.0.1:$HTTP" >"$E2E_TMP/serve.out" 2>"$E2E_TMP/serve.err" &
    BACKGROUND_PID=$!
    if wait_until 60 eval 'curl -s --max-time 2 "http://127.0.0.1:$HTTP/api/v1/reading" 2>/dev/null |
            grep -q "\"status\":\"ok\""'; then
        served=1
        break
    fi
    stop_pid "$BACKGROUND_PID"
    BACKGROUND_PID=
done
[ "$served" = 1 ] || abort "sparvel-focus.exe --serve gave no reading: $(tr -d '\r' <"$E2E_TMP/serve.err")"
READING=$(curl -s --max-time 5 "http://127.0.0.1:$HTTP/api/v1/reading")
E=$(field focus_error_px "$READING")
check "GET /api/v1/reading from Linux curl: e $E px, the truth $TRUTH px within 0.1 px" near "$E" "$TRUTH" 0.1
check "the address is announced as loopback: $(tr -d '\r' <"$E2E_TMP/serve.err" | grep serving)" \
    grep -q "serving the readings at http://127.0.0.1:$HTTP/" "$E2E_TMP/serve.err"
check "the page for a phone is served" \
    eval '[ "$(curl -s -o "$E2E_TMP/page.html" -w "%{http_code}" --max-time 5 "http://127.0.0.1:$HTTP/")" = 200 ] &&
          grep -qi "<html" "$E2E_TMP/page.html"'
check "a request for a file outside the API is refused with a 4xx" \
    eval '[[ "$(curl -s -o /dev/null -w "%{http_code}" --max-time 5 --path-as-is "http://127.0.0.1:$HTTP/../../windows/win.ini")" == 4* ]]'
stop_pid "$BACKGROUND_PID"
BACKGROUND_PID=

echo "n/a  $E2E_NAME: a named address (0.0.0.0 or the LAN's) and the firewall's prompt for it, discovery by broadcast on a real LAN, and ASCOM Remote or a native Alpaca device — loopback only here; only a real Windows machine on a network shows these"
finish
