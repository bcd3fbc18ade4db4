#!/bin/bash
# The page in a real browser (Debian's headless Chromium) against sparvel-focus serving the
# mask simulator's readings: what it shows matches the served reading, at phone size and in the
# night mode. (Chromium's --dump-dom fires as soon as the stream closes, so a reconnection
# cannot be watched this way.) Reading fields, the page shows the served map and its picture.
source "$(dirname "$0")/serving.sh"
command -v chromium >/dev/null || { echo "SKIP: chromium is not installed"; exit 77; }
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
SHOTS=${SPARVEL_PAGE_SHOTS:-$WORK} # where to keep the screenshots, to look at them

# The page as the browser built it after it ran for $1 ms; further arguments go to chromium.
# Each run has a profile of its own: one still closing would take the next run's page.
page_dom() {
    local ms=$1
    shift
    timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run \
        --user-data-dir="$(mktemp -d "$WORK/profile.XXXX")" --timeout="$ms" "$@" --dump-dom \
        "http://127.0.0.1:$HTTP/" 2>>"$WORK/chromium.log"
}
# The same until the page holds the pattern. The dump comes when the page has loaded, which
# may be before the stream's first event has been drawn, so the browser is run again, for at
# most a minute.
page_showing() { # pattern...: all of them
    local dom pattern missing end=$((SECONDS + 60))
    while :; do
        dom=$(page_dom 15000)
        missing=
        for pattern in "$@"; do
            grep -q "$pattern" <<<"$dom" || missing=1
        done
        [ -z "$missing" ] && break
        [ "$SECONDS" -lt "$end" ] || break
        sleep 0.5
    done
    echo "$dom"
}
text_of() { # id, dom: the element's text, tags stripped
    grep -o "id=\"$1\"[^>]*>.*" <<<"$2" | head -1 | sed -E 's/^[^>]*>//; s/<\/(div|span)>.*$//; s/<[^>]*>//g'
}
screenshot() { # file, hash
    timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run \
        --user-data-dir="$(mktemp -d "$WORK/profile.XXXX")" --timeout=4000 --window-size=390,844 \
        --screenshot="$1" "http://127.0.0.1:$HTTP/$2" 2>>"$WORK/chromium.log"
    [ -s "$1" ] || abort "no screenshot: $(tail -5 "$WORK/chromium.log")"
}
# The page's expected text for a number: sign, two decimals, as the page writes it.
signed() { awk -v v="$1" 'BEGIN { s = v > 0 ? "+" : (v < 0 ? "\xe2\x88\x92" : ""); printf "%s%.2f", s, (v < 0 ? -v : v) }'; }
field() { sed -E "s/.*\"$1\":([-0-9.e]+).*/\1/" <<<"$2"; }

start_server
start_serving

# Before any frame: no number, and why.
dom=$(page_showing 'data-sequence="0"' 'data-opened="1"')
[ "$(text_of error "$dom")" = "—" ] || abort "no number before a frame: $(text_of error "$dom")"
[ "$(text_of verdict "$dom")" = "no reading" ] || abort "verdict: $(text_of verdict "$dom")"
text_of message "$dom" | grep -q 'no frame' || abort "the reason: $(text_of message "$dom")"

focuser_to 48500 # e = -3 px
expose_and_wait 1
expose_and_wait 2
[ "$(status_of /api/v1/reading)" = 200 ] || abort "the reading"
reading=$(cat "$WORK/body")
dom=$(page_showing 'data-sequence="2"' 'data-opened="1"')
grep -q 'data-sequence="2"' <<<"$dom" || abort "the page follows the stream: $(head -c 400 <<<"$dom")"
[ "$(text_of link "$dom")" = live ] || abort "the stream is live: $(text_of link "$dom")"
want=$(signed "$(field focus_error_px "$reading")")px
[ "$(text_of error "$dom")" = "$want" ] || abort "error shown '$(text_of error "$dom")', served '$want'"
want="± $(awk -v s="$(field focus_error_sigma_px "$reading")" 'BEGIN { printf "%.2f", s }') px"
[ "$(text_of sigma "$dom")" = "$want" ] || abort "sigma shown '$(text_of sigma "$dom")', want '$want'"
[ "$(text_of verdict "$dom")" = "out of focus" ] || abort "3 px is out of focus: $(text_of verdict "$dom")"
[ "$(text_of mean "$dom")" != "—" ] || abort "a running mean once there is a reading"
# The mean's count is the server's, as every reading carries it.
want="mean of $(field mean_count "$reading")"
[ "$(text_of mean-label "$dom")" = "$want" ] || abort "'$(text_of mean-label "$dom")', want '$want'"

# Phone size, day and night: the night mode is red on black.
screenshot "$SHOTS/page-phone.png" ""
screenshot "$SHOTS/page-phone-night.png" "#night"
[ "$(identify -format '%wx%h' "$SHOTS/page-phone.png")" = 390x844 ] || abort "phone size"
read -r red green < <(convert "$SHOTS/page-phone-night.png" -format '%[fx:mean.r] %[fx:mean.g]' info:)
awk -v r="$red" -v g="$green" 'BEGIN { exit !(r > 0.02 && r > 4 * g) }' ||
    abort "the night mode is red: mean red $red, green $green"
read -r red green < <(convert "$SHOTS/page-phone.png" -format '%[fx:mean.r] %[fx:mean.g]' info:)
awk -v r="$red" -v g="$green" 'BEGIN { exit !(g > r / 2) }' ||
    abort "the day mode is not red: mean red $red, green $green"
grep -q 'id="field-map" hidden' <<<"$dom" || abort "no field map on a page of single readings"

# Reading fields: the map's centre in words and its picture, as served.
kill "$FOCUS_PID" && wait "$FOCUS_PID"
FOCUS_PID=
setprop "$CAMERA.SPARVEL_FIELD.STARS=16;TILT_X=0.5;TILT_Y=-0.3"
wait_until 10 [ "$(getprop "$CAMERA.SPARVEL_FIELD.STARS")" = 16 ] || abort "the field was not set"
SERVE_OPTIONS=(--field)
start_serving
expose_and_wait 1
[ "$(status_of /api/v1/field)" = 200 ] || abort "the field map"
centre=$(python3 -c 'import json,sys; print(json.load(sys.stdin)["field"]["centre"]["focus_error_px"])' <"$WORK/body")
want="field: centre $(awk -v v="$centre" 'BEGIN { s = v >= 0 ? "+" : "\xe2\x88\x92"; printf "%s%.3f", s, (v < 0 ? -v : v) }')"
dom=$(page_showing 'id="field-words">field: centre')
text_of field-words "$dom" | grep -q "^$want" || abort "field words '$(text_of field-words "$dom")', want '$want'"
grep -q 'id="field" [^>]*src="api/v1/field.png?map=1"' <<<"$dom" ||
    grep -q 'src="api/v1/field.png?map=1"' <<<"$dom" || abort "the map's picture is shown"
screenshot "$SHOTS/page-phone-field.png" ""

echo PASS
