#!/bin/bash
# indi_sparvel_focus under the real indiserver: with ACTIVE_CCD set to the mask simulator, each
# exposure another client takes is read, and FOCUS_READING carries the truth within its sigma
# (the defocus too, with the camera's pixel and the focal ratio set). A camera that only saves
# its frames on the server, a frame with no star and BLOBs that are not FITS images give Alert
# with the reason and no number, and the driver lives on.
# usage: focus_device.sh SPARVEL_FOCUS TEST_CAMERA DRIVER SCRIPTED_CAMERA
source "$(dirname "$0")/indi_server.sh"
DEVICE="Sparvel Focus"
SCRIPTED="Scripted Camera"
export SPARVEL_SCRIPTED_FRAME=$WORK/frame
EXTRA_DRIVERS=("$3" "$4")
start_server
for _ in $(seq 50); do
    [ -n "$(getprop "$DEVICE.CONNECTION.CONNECT")" ] && break
    sleep 0.2
done
[ -n "$(getprop "$DEVICE.CONNECTION.CONNECT")" ] || abort "the focus device did not start: $(cat "$WORK/server.log")"

# Every message the server sends a client about the device, for the messages the numbers
# come with (indi_getprop shows none).
(exec 3<>"/dev/tcp/127.0.0.1/$PORT" && printf '<getProperties version="1.7" device="%s"/>\n' \
    "$DEVICE" >&3 && exec cat <&3) >"$WORK/messages.xml" 2>/dev/null &
WATCHER=$!
trap 'kill "$WATCHER" 2>/dev/null; cleanup' EXIT

value() { getprop "$DEVICE.$1"; }
frames_read() { value FOCUS_READING.FRAME; }
# Waits until the device has read frame number $1.
wait_for_frame() {
    local _
    for _ in $(seq 100); do
        [ "$(frames_read)" -ge "$1" ] 2>/dev/null && return 0
        sleep 0.1
    done
    abort "frame $1 was not read (frames read: $(frames_read)): $(grep -v "Connection reset" "$WORK/server.log" | tail -20)"
}
within() { awk -v v="$1" -v s="$2" -v t="$3" -v k="$4" 'BEGIN { exit !(v - t <= k * s && t - v <= k * s) }'; }
is_nan() { [ "$1" = nan ] || [ "$1" = -nan ]; }
# The message FOCUS_READING last came with, as a client saw it.
last_message() {
    grep -o '<setNumberVector device="'"$DEVICE"'" name="FOCUS_READING"[^>]*' "$WORK/messages.xml" |
        tail -1 | sed -n 's/.*message="\([^"]*\)".*/\1/p' |
        sed "s/&apos;/'/g; s/&quot;/\"/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g"
}

setprop "$DEVICE.FOCUS_SERVER.ADDRESS=localhost:$PORT"
setprop "$DEVICE.ACTIVE_DEVICES.ACTIVE_CCD=$CAMERA"
setprop "$DEVICE.FOCUS_OPTICS.FOCAL_RATIO=5"
setprop "$DEVICE.CONNECTION.CONNECT=On"
setprop "$CAMERA.SPARVEL_SIMULATION.JITTER=0"
setprop "$CAMERA.CONNECTION.CONNECT=On"
focuser_to 48500 # 1500 steps inside focus: e = -3 px with the camera's defaults
sleep 1          # the device's own connection to the server, where it needs one

# Another client exposes; the device reads each frame the camera sends.
for k in 1 2 3; do
    setprop "$CAMERA.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=0.1"
    wait_for_frame "$k"
    truth=$(getprop "$CAMERA.SPARVEL_TRUTH.FOCUS_ERROR")
    e=$(value FOCUS_READING.ERROR_PX)
    sigma=$(value FOCUS_READING.SIGMA_PX)
    [ "$(value FOCUS_READING._STATE)" = Ok ] || abort "frame $k: FOCUS_READING is $(value FOCUS_READING._STATE): $(value FOCUS_STATUS.REASON)"
    [ "$(value FOCUS_STATUS.STATUS)" = ok ] || abort "frame $k: status $(value FOCUS_STATUS.STATUS)"
    [ "$(value FOCUS_STATUS.REASON_CODE)" = none ] || abort "frame $k: reason code $(value FOCUS_STATUS.REASON_CODE)"
    within "$e" "$sigma" "$truth" 3 || abort "frame $k: e = $e +- $sigma px, the truth is $truth px"
    echo "frame $k: e = $e +- $sigma px (truth $truth), mean $(value FOCUS_READING.MEAN_PX)"
done
mean=$(value FOCUS_READING.MEAN_PX)
mean_sigma=$(value FOCUS_READING.MEAN_SIGMA_PX)
within "$mean" "$mean_sigma" "$truth" 3 || abort "the mean of 3 is $mean +- $mean_sigma px, the truth $truth px"
# e in um: 2 N pixel / ((4 / 3 pi) (2 + tan theta)) um per px, with the camera's 3.76 um pixel,
# N = 5 and the mask's theta of 20 degrees: e = -3 px is about -112 um.
defocus=$(value FOCUS_READING.DEFOCUS_UM)
defocus_sigma=$(value FOCUS_READING.DEFOCUS_SIGMA_UM)
expected=$(awk -v e="$truth" 'BEGIN { pi = atan2(0, -1); print e * 2 * 5 * 3.76 / (4 / (3 * pi) * (2 + sin(pi / 9) / cos(pi / 9))) }')
within "$defocus" "$defocus_sigma" "$expected" 3 || abort "defocus $defocus +- $defocus_sigma um, expected $expected um"
[ "$(value FOCUS_STATUS.VERDICT)" = out_of_focus ] || abort "verdict $(value FOCUS_STATUS.VERDICT) at $defocus um"
echo "defocus $defocus +- $defocus_sigma um (expected $expected), $(value FOCUS_STATUS.VERDICT)"

# Frames left on the server's disk are none to read: said at once.
setprop "$CAMERA.UPLOAD_MODE.UPLOAD_LOCAL=On"
for _ in $(seq 30); do
    [ "$(value FOCUS_STATUS.STATUS)" = no_frames ] && break
    sleep 0.1
done
[ "$(value FOCUS_READING._STATE)" = Alert ] || abort "UPLOAD_MODE Local: FOCUS_READING is $(value FOCUS_READING._STATE)"
value FOCUS_STATUS.REASON | grep -q "only saves its frames on the server" ||
    abort "UPLOAD_MODE Local: reason '$(value FOCUS_STATUS.REASON)'"
# And so when the device connects to a camera already set so.
setprop "$DEVICE.CONNECTION.DISCONNECT=On"
sleep 0.5
setprop "$DEVICE.CONNECTION.CONNECT=On"
for _ in $(seq 30); do
    [ "$(value FOCUS_STATUS.STATUS)" = no_frames ] && break
    sleep 0.1
done
[ "$(value FOCUS_STATUS.STATUS)" = no_frames ] ||
    abort "connected to a camera set to Local: status '$(value FOCUS_STATUS.STATUS)'"
setprop "$CAMERA.UPLOAD_MODE.UPLOAD_CLIENT=On"

# Reasons reach clients as written: INDI 1.9's server escapes again an entity that starts a
# text, so none starts with one.
grep -q '&amp;apos;\|&amp;quot;\|&amp;amp;' "$WORK/messages.xml" &&
    abort "a text escaped twice: $(grep -m1 '&amp;apos;\|&amp;quot;\|&amp;amp;' "$WORK/messages.xml")"

# A camera the server does not have: said, with those it has, and so again after the device
# reconnects; while it waits, the status says what for, never empty.
setprop "$DEVICE.ACTIVE_DEVICES.ACTIVE_CCD=No Such Camera"
wait_for_status() { # STATUS SECONDS
    local _
    for _ in $(seq $(($2 * 10))); do
        [ "$(value FOCUS_STATUS.STATUS)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
wait_for_status failed 15 || abort "a missing camera: status '$(value FOCUS_STATUS.STATUS)': $(value FOCUS_STATUS.REASON)"
reason=$(value FOCUS_STATUS.REASON)
for words in "no device named 'No Such Camera'" "'$CAMERA'" "'$FOCUSER'" "ACTIVE_DEVICES"; do
    grep -qF "$words" <<<"$reason" || abort "a missing camera: '$words' wanted in '$reason'"
done
[ "$(value FOCUS_STATUS._STATE)" = Alert ] || abort "a missing camera: FOCUS_STATUS is $(value FOCUS_STATUS._STATE)"
echo "a missing camera: $reason"
setprop "$DEVICE.CONNECTION.DISCONNECT=On"
sleep 0.5
setprop "$DEVICE.CONNECTION.CONNECT=On"
for _ in $(seq 10); do [ -n "$(value FOCUS_STATUS.STATUS)" ] && break; sleep 0.1; done
case "$(value FOCUS_STATUS.STATUS):$(value FOCUS_STATUS._STATE)" in
waiting:Busy | failed:Alert) ;;
*) abort "reconnected: status '$(value FOCUS_STATUS.STATUS)' ($(value FOCUS_STATUS._STATE))" ;;
esac
value FOCUS_STATUS.REASON | grep -q "No Such Camera" || abort "reconnected: reason '$(value FOCUS_STATUS.REASON)'"
wait_for_status failed 15 || abort "reconnected to a missing camera: status '$(value FOCUS_STATUS.STATUS)'"

# Frames from the scripted camera: each gives Alert, no number and the reason.
setprop "$DEVICE.ACTIVE_DEVICES.ACTIVE_CCD=$SCRIPTED"
sleep 1
# 64 x 64 of faint noise about 100 counts and no star, as a FITS file of 8-bit pixels.
blank_sky_fits() {
    local card
    for card in "SIMPLE  =                    T" "BITPIX  =                    8" \
        "NAXIS   =                    2" "NAXIS1  =                   64" \
        "NAXIS2  =                   64" "END"; do
        printf '%-80s' "$card"
    done
    printf '%*s' $((2880 - 6 * 80)) ''
    LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 4096; i++) printf "%c", 95 + int(rand() * 10);
        for (i = 4096; i < 5760; i++) printf "%c", 0 }'
}
frame=$(frames_read)
while IFS='|' read -r name format make status code reason; do
    eval "$make" | base64 -w0 >"$SPARVEL_SCRIPTED_FRAME"
    echo "$format" >"$SPARVEL_SCRIPTED_FRAME.format"
    touch "$SPARVEL_SCRIPTED_FRAME.ready"
    frame=$((frame + 1))
    wait_for_frame "$frame"
    sleep 0.3 # the message reaches the watching client
    [ "$(value FOCUS_READING._STATE)" = Alert ] || abort "$name: FOCUS_READING is $(value FOCUS_READING._STATE)"
    [ "$(value FOCUS_STATUS.STATUS)" = "$status" ] || abort "$name: status $(value FOCUS_STATUS.STATUS)"
    [ "$(value FOCUS_STATUS.REASON_CODE)" = "$code" ] || abort "$name: reason code $(value FOCUS_STATUS.REASON_CODE)"
    is_nan "$(value FOCUS_READING.ERROR_PX)" || abort "$name: a number without a reading: $(value FOCUS_READING.ERROR_PX)"
    is_nan "$(value FOCUS_READING.DEFOCUS_UM)" || abort "$name: a defocus without a reading"
    value FOCUS_STATUS.REASON | grep -q "$reason" || abort "$name: reason '$(value FOCUS_STATUS.REASON)'"
    last_message | grep -q "^$status: .*$reason" || abort "$name: FOCUS_READING's message '$(last_message)'"
    echo "$name: $(last_message)"
done <<'TABLE'
no star|.fits|blank_sky_fits|no_star|no_star|star
text, not FITS|.fits|printf 'SIMPLE? no, just text, not an image at all'|unreadable|unreadable|FITS
a JPEG|.jpeg|printf '\377\330\377\340 not really'|unreadable|unreadable|sends '.jpeg' frames; set it to send FITS
an empty FITS header|.fits|printf '%-2880s' END|unreadable|unreadable|.
TABLE

# A frame under a property the camera never defined: the device's client complains on stderr
# with the whole message, a line after which INDI 1.9's server reads no more of the driver's
# log.
send_frame() {
    eval "$2" | base64 -w0 >"$SPARVEL_SCRIPTED_FRAME"
    echo .fits >"$SPARVEL_SCRIPTED_FRAME.format"
    [ -n "$1" ] && echo "$1" >"$SPARVEL_SCRIPTED_FRAME.property"
    touch "$SPARVEL_SCRIPTED_FRAME.ready"
    for _ in $(seq 50); do
        [ -e "$SPARVEL_SCRIPTED_FRAME.ready" ] || return 0
        sleep 0.1
    done
    abort "the scripted camera sent nothing"
}
send_frame CCD9 "head -c 30000 /dev/zero"
sleep 0.5
send_frame "" blank_sky_fits
wait_for_frame $((frame + 1))
[ "$(value FOCUS_STATUS.STATUS)" = no_star ] || abort "after an undefined property: $(value FOCUS_STATUS.STATUS)"
grep -q "indi_sparvel_focus: stderr EOF" "$WORK/server.log" && abort "the server stopped reading the driver's log"

# A wrong address for this server (where the device needs its own connection, as with INDI
# 1.9's server): Alert, saying what to set. Nothing listens on port 1 of this machine.
if grep -q "indi_sparvel_focus: INDI::BaseClient::connectServer" "$WORK/server.log"; then
    setprop "$DEVICE.FOCUS_SERVER.ADDRESS=127.0.0.1:1"
    for _ in $(seq 100); do
        [ "$(value FOCUS_STATUS.STATUS)" = failed ] && break
        sleep 0.1
    done
    [ "$(value FOCUS_STATUS.STATUS)" = failed ] || abort "no server at FOCUS_SERVER: status '$(value FOCUS_STATUS.STATUS)'"
    value FOCUS_STATUS.REASON | grep -q "set FOCUS_SERVER" || abort "no server: reason '$(value FOCUS_STATUS.REASON)'"
    [ "$(value FOCUS_READING._STATE)" = Alert ] || abort "no server: FOCUS_READING is $(value FOCUS_READING._STATE)"
    echo "no server: $(value FOCUS_STATUS.REASON)"
fi

# The driver lived through all of it: the server never had to start it again.
grep -q "restart" "$WORK/server.log" && abort "the driver was restarted: $(grep -i restart "$WORK/server.log")"
[ -n "$(getprop "$DEVICE.CONNECTION.CONNECT")" ] || abort "the focus device is gone"
# In a sanitizer build the driver's reports land in the server's log.
grep -E "AddressSanitizer|runtime error:" "$WORK/server.log" && abort "the sanitizers found a fault in a driver"
echo "PASS"
