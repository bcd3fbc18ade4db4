#!/bin/bash
# The reading window with our Alpaca test server's camera as its source, driven by keys as a
# user would: the frame around the star is shown with the fitted spikes, the page's picture
# and reading are served, and when the server goes away the window, the log and the served
# reading say so at once. Screenshots are kept among the artifacts.
#   alpaca_window.sh sparvel-mask-guide sparvel-alpaca-optics
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

OPTICS=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
LOG=$E2E_TMP/readings.csv
WORK=$E2E_TMP/alpaca
mkdir -p "$WORK"
unset XDG_SESSION_TYPE
export XDG_CONFIG_HOME=$E2E_TMP/config

for tool in python3 curl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/../alpaca/alpaca_control.sh"

key() {
    xdotool windowactivate --sync "$READING" 2>/dev/null || xdotool windowfocus "$READING"
    xdotool key --clearmodifiers "$@"
}
ok_lines_after() { tail -n +"$(($1 + 1))" "$LOG" 2>/dev/null | awk -F, '$2 == "ok"'; }
served() { curl -s --max-time 5 "http://127.0.0.1:$HTTP$1"; }
served_status() { curl -s -o "$E2E_TMP/body" -w '%{http_code}' --max-time 5 "http://127.0.0.1:$HTTP$1"; }
field() { python3 -c "import json,sys; v = json.load(sys.stdin).get('$1'); print('null' if v is None else v)"; }

start_x 1920x1080
trap 'rc=$?; set +e; stop_server; (exit $rc); cleanup' EXIT
alpaca_start || abort "the Alpaca test server did not start: $(tail -n 5 "$WORK/server.log")"
alpaca_settings "best=50000&position=50400" || abort "the optics"

HTTP=$(free_port)
"$PROGRAM" --focus-reading --log "$LOG" --serve "127.0.0.1:$HTTP" >"$APP_LOG" 2>&1 &
APP_PID=$!
wait_until 15 windows_ready || abort "the guide's windows did not appear"
wait_until 10 eval '[ -n "$(find_client "Focus Reading")" ]' || abort "no Focus Reading window"
READING=$(find_client "Focus Reading")
wait_until 10 is_viewable "$READING" || abort "Focus Reading is not shown"
wait_until 10 eval '[ "$(served_status /api/v1/reading)" = 200 ]' || abort "nothing served"

SIZE=$(client_size "$READING")
key alt+p
wait_until 10 eval '[ "$(client_size "$READING")" != "$SIZE" ]' ||
    abort "choosing the Alpaca camera showed no settings"
sleep 0.5
screenshot
save_shot camera-chosen >/dev/null
key alt+v ctrl+a
xdotool type --delay 20 "127.0.0.1:$PORT"
key Return
key alt+x ctrl+a
xdotool type --delay 20 "0.3"
key Tab
FROM=$(log_lines)
for _ in $(seq 30); do
    [ -n "$(ok_lines_after "$FROM")" ] && break
    key alt+r
    sleep 0.5
done
wait_until 30 eval '[ "$(ok_lines_after "$FROM" | wc -l)" -ge 3 ]' || abort "fewer than 3 readings"
sleep 0.5
screenshot
save_shot alpaca-reading >/dev/null

# The frame is shown: the picture's area holds the star's light and the fitted lines' colours.
reading=$(served /api/v1/reading)
check "the served reading has a picture" eval '[ "$(field picture <<<"$reading")" = True ]'
check "and is in camera pixels" eval '[ "$(field unit <<<"$reading")" = "camera px" ]'
check "the frame is served as a PNG" eval \
    '[ "$(served_status /api/v1/frame.png)" = 200 ] && [ "$(head -c 4 "$E2E_TMP/body" | od -An -c | tr -d " ")" = "211PNG" ]'
cp "$E2E_TMP/body" "$ARTIFACTS/served-frame.png"
check "the served frame is 256 px square" \
    eval '[ "$(identify -format "%wx%h" "$ARTIFACTS/served-frame.png")" = 256x256 ]'
check "HEAD answers too" eval \
    '[ "$(curl -s -I -o /dev/null -w "%{http_code}" --max-time 5 "http://127.0.0.1:$HTTP/api/v1/frame.png")" = 200 ]'
check "nothing but GET and HEAD" eval \
    '[ "$(curl -s -X POST -o /dev/null -w "%{http_code}" --max-time 5 "http://127.0.0.1:$HTTP/api/v1/frame.png")" = 405 ]'
orange=$(convert "$ARTIFACTS/served-frame.png" -fuzz 12% -fill white -opaque "#FFAA00" -fill black +opaque white -format '%[fx:mean*w*h]' info:)
check "the central spike's fitted line is drawn ($orange pixels)" \
    awk -v n="$orange" 'BEGIN { exit !(n > 30) }'

# The page at phone size shows the same picture, where there is a browser to look with.
if command -v chromium >/dev/null; then
    chromium_run() {
        timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run \
            --user-data-dir="$(mktemp -d "$E2E_TMP/profile.XXXX")" --timeout=5000 "$@" \
            "http://127.0.0.1:$HTTP/" 2>>"$E2E_TMP/chromium.log"
    }
    chromium_run --window-size=390,844 --screenshot="$ARTIFACTS/page-phone.png" >/dev/null
    dom=$(chromium_run --dump-dom)
    check "the page shows the frame" eval \
        'grep -o "<img id=\"frame\"[^>]*>" <<<"$dom" | grep -v hidden | grep -q "api/v1/frame.png"'
    check "the page says the unit" eval 'grep -q "camera px" <<<"$dom"'
fi

# The server goes away: at once no number and no verdict, and the picture is withdrawn.
stop_server
wait_until 5 eval '[ "$(served /api/v1/reading | field status)" = stopped ]' ||
    fail "the served reading did not say stopped: $(served /api/v1/reading)"
reading=$(served /api/v1/reading)
check "no verdict is served" eval '[ "$(field verdict <<<"$reading")" = null ]'
check "no number is served" eval '[ "$(field focus_error_px <<<"$reading")" = null ]'
check "the picture is withdrawn" eval '[ "$(served_status /api/v1/frame.png)" = 404 ]'
check "the log says stopped" eval '[ "$(tail -n 1 "$LOG" | cut -d, -f2)" = stopped ]'
if command -v chromium >/dev/null; then
    dom=$(chromium_run --dump-dom)
    check "the page shows no verdict" eval 'grep -q "id=\"verdict\"[^>]*>no reading<" <<<"$dom"'
    check "nor the frame" eval 'grep -o "<img id=\"frame\"[^>]*>" <<<"$dom" | grep -q hidden'
fi
sleep 0.5
screenshot
save_shot alpaca-server-gone >/dev/null

finish
