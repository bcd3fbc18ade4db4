#!/bin/bash
# Frames from the Alpaca test camera, read as files are: as ImageBytes in every element type,
# as the JSON image array from a server without ImageBytes, from a colour camera, and without
# a star. Each reading is checked against the optics' truth.
source "$(dirname "$0")/alpaca_server.sh"
start_server
settings "best=50000&slope=0.002&position=50500"
truth_e=$(truth focus_error)

frames() { # CAMERA N EXTRA...
    local camera=$1 n=$2
    shift 2
    "$SPARVEL_FOCUS" --alpaca "127.0.0.1:$PORT" --camera "$camera" --frames "$n" \
        --exposure 0.1 --json "$@"
}
field() { sed -n "s/.*\"$1\":\\([^,}]*\\).*/\\1/p" <<<"$2"; }
# Every line read, each focus error within 0.1 px of the truth.
check_read() { # NAME OUTPUT FRAMES
    local lines
    lines=$(grep -c '"status":"ok"' <<<"$2")
    [ "$lines" = "$3" ] || abort "$1: $3 readings wanted: $2"
    while read -r e; do
        awk -v e="$e" -v t="$truth_e" 'BEGIN { exit !((e - t) < 0.1 && (t - e) < 0.1) }' ||
            abort "$1: read $e px, the truth is $truth_e px"
    done < <(grep -o '"focus_error_px":[^,}]*' <<<"$2" | cut -d: -f2)
    echo "$1: $3 frames read, true e $truth_e px"
}

# Every element type ImageBytes can carry (Alpaca's ImageArrayElementTypes).
for element in 1 2 3 4 5 7 8 9; do
    settings "element=$element"
    out=$(frames 0 1) || abort "element type $element: status $?: $out"
    check_read "ImageBytes, element type $element" "$out" 1
done
# An 8-bit camera: the star is still there.
settings "element=6"
out=$(frames 0 1) || abort "element type 6: status $?: $out"
grep -q '"status":"ok"' <<<"$out" || abort "8-bit frames: $out"
settings "element=2"

out=$(frames 0 3 --focuser 0) || abort "with the focuser: status $?: $out"
check_read "ImageBytes with the focuser's position" "$out" 3
[ "$(grep -c '"position":50500' <<<"$out")" = 3 ] || abort "the position is not shown: $out"

settings "imagebytes=0"
out=$(frames 0 2) || abort "JSON image array: status $?: $out"
check_read "JSON image array" "$out" 2
settings "imagebytes=1"

for form in 1 0; do
    settings "imagebytes=$form"
    out=$(frames 1 1) || abort "colour camera (ImageBytes $form): status $?: $out"
    check_read "colour camera, ImageBytes $form" "$out" 1
done
settings "imagebytes=1"

# No star: status 1, the reason given, nothing measured.
settings "no_star=1"
out=$(frames 0 1)
status=$?
[ "$status" = 1 ] || abort "no star: status $status: $out"
grep -q '"status":"no_star"' <<<"$out" || abort "no star: $out"
grep -q '"focus_error_px":null' <<<"$out" || abort "no star measured something: $out"
settings "no_star=0"

# Ctrl-C during a long exposure: status 1 at once, and the camera's exposure aborted.
"$SPARVEL_FOCUS" --alpaca "127.0.0.1:$PORT" --camera 0 --frames 3 --exposure 30 \
    >"$WORK/stop.out" 2>"$WORK/stop.err" &
runner=$!
for _ in $(seq 100); do
    [ "$(truth exposing)" = True ] && break
    sleep 0.1
done
signalled=$(now)
kill -INT "$runner"
wait "$runner"
status=$?
[ "$status" = 1 ] || abort "Ctrl-C: status $status, wanted 1 ($(cat "$WORK/stop.err"))"
elapsed_below "$signalled" "$(now)" 2 || abort "Ctrl-C: the command did not stop at once"
[ "$(truth exposing)" = False ] || abort "Ctrl-C: the exposure was not aborted"
echo "Ctrl-C: stopped, the exposure aborted"

# The table form, as with --indi.
out=$("$SPARVEL_FOCUS" --alpaca "127.0.0.1:$PORT" --camera 0 --exposure 0.1) ||
    abort "table: status $?: $out"
head -1 <<<"$out" | grep -q '^FRAME' || abort "table: $out"
echo "PASS"
