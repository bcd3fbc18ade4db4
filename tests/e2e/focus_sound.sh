#!/usr/bin/env bash
# The sound to focus by, heard: a private PulseAudio server whose only output is a null sink
# stands in for the speakers, and its monitor is recorded while the program reads a frame of
# known truth under the guide. In focus the sound is a steady tone, out of focus clicks; with
# no reading, or with the switch off, nothing.
#   focus_sound.sh sparvel-mask-guide sparvel-make-frame sparvel-show-frame
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

MAKE_FRAME=$2
SHOW_FRAME=$3
unset XDG_SESSION_TYPE
export XDG_CONFIG_HOME=$E2E_TMP/config
CX=960
CY=540
PULSE_PID=
SINK=sparvel_null
LOG=$E2E_TMP/readings.csv

for tool in pulseaudio parec pactl; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: '$tool' is missing (Debian's pulseaudio and pulseaudio-utils)"
        exit 77
    fi
done

pulse_answers() { pactl list short sinks 2>/dev/null | grep -q "$SINK"; }

# A server of the test's own: its socket in the test's runtime folder, HOME in the temporary
# folder so that nothing is written into the user's settings; the null sink is the default.
start_pulse() {
    mkdir -p "$E2E_TMP/pulse-home"
    (exec </dev/null; cd "$E2E_TMP/pulse-home" && HOME="$E2E_TMP/pulse-home" exec pulseaudio -n \
        --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        --load="module-null-sink sink_name=$SINK rate=48000" \
        --load="module-native-protocol-unix auth-anonymous=1") >"$E2E_TMP/pulse.log" 2>&1 &
    PULSE_PID=$!
    wait_until 10 pulse_answers || abort "PulseAudio did not start: $(tail -n 3 "$E2E_TMP/pulse.log")"
}

# frame NAME ARGS...: a 300 x 300 frame of the pattern, centred under the guide.
show_frame() {
    local name=$1
    shift
    "$MAKE_FRAME" "$E2E_TMP/$name.png" width=300 height=300 crossingX=150 crossingY=150 \
        phiCentral=35 stretch8Bit=1 gain=1 readNoise=5 "$@" >/dev/null || abort "cannot make $name"
    show_star_frame "$SHOW_FRAME" "$E2E_TMP/$name.png" $((CX - 150)) $((CY - 150))
}

readings_after() {
    local from=$1
    wait_until 20 eval '[ $(( $(log_lines) - from )) -ge '"$2"' ]'
}

# hear SECONDS NAME: records the speakers; prints "loud-share crossings-per-second", the share
# of 10 ms windows with sound in them and the zero crossings a second within those (twice the
# pitch: 1320 for the steady tone; for the clicks, whose windows are partly quiet, under
# 2000).
hear() {
    local file=$E2E_TMP/$2.raw
    timeout "$1" parec -d "$SINK.monitor" --raw --format=s16le --rate=8000 --channels=1 \
        >"$file" 2>>"$E2E_TMP/parec.log" || true
    cp "$file" "$ARTIFACTS/$2.raw"
    od -An -v -t d2 -w2 "$file" | awk '
        { v = $1; n++; sum += v * v; if (n > 1 && (v < 0) != (last < 0)) cross++; last = v
          if (n == 80) { windows++; if (sqrt(sum / n) > 1000) { loud++; loudCross += cross }
                         n = 0; sum = 0; cross = 0 } }
        END { if (!windows) { print 0, 0; exit }
              printf "%.2f %d\n", loud / windows, loud ? loudCross / (loud * 0.01) : 0 }'
}

# The sound already on its way to the speakers when the program falls silent (the audio
# pipeline's buffer, longer on a busy machine) still plays out: wait, within a bound, until a
# short stretch is silent, so the recording that follows judges the program, not the buffer.
# A program that goes on sounding never gets there, and its check fails.
# Up to 12 stretches of 0.4 s, about 6 s.
await_drained() {
    local share _i
    for _i in $(seq 12); do
        read -r share _ < <(hear 0.4 draining)
        [ "$share" = 0.00 ] && return 0
    done
    return 1
}

between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

start_x 1920x1080
trap 'rc=$?; set +e; stop_pid "$FRAME_PID"; stop_pid "$PULSE_PID"; (exit $rc); cleanup' EXIT
start_pulse
show_frame focused focusError=0
start_focus_reading "$LOG"
readings_after 0 12 || abort "no readings"

read -r share _ < <(hear 2 sound-off)
check "off by default: nothing is heard (loud share $share)" eval '[ "$share" = 0.00 ]'

switch_sound() { # on|off: Alt+S in Focus Reading, waited for in the saved settings
    xdotool windowactivate --sync "$READING" 2>/dev/null || xdotool windowfocus "$READING"
    wait_until 20 eval 'same_window "$(active_window)" "$READING"' || abort "Focus Reading could not be activated"
    xdotool key alt+s
    local want=false
    [ "$1" = on ] && want=true
    wait_until 20 grep -q "sound=$want" "$XDG_CONFIG_HOME/Sparvel/sparvel-mask-guide.conf" ||
        abort "Alt+S did not switch the sound $1"
}
last_status_is() { [ "$(tail -n 1 "$LOG" 2>/dev/null | cut -d, -f2)" = "$1" ]; }
switch_sound on
read -r share crossings < <(hear 3 in-focus)
check "in focus: a steady tone (loud share $share, $crossings crossings a second)" \
    eval 'between "$share" 0.9 1 && between "$crossings" 1200 1450'
screenshot
save_shot sound-in-focus >/dev/null

show_frame out-of-focus focusError=1.5
readings_after "$(log_lines)" 12 || abort "no readings out of focus"
read -r share crossings < <(hear 3 out-of-focus)
check "out of focus: clicks (loud share $share, $crossings crossings a second)" \
    eval 'between "$share" 0.01 0.5 && between "$crossings" 1550 2150'

# The star off the guide: no number, so no sound, not even the last one.
xdotool windowmove "$STAR_FRAME" 1400 650
wait_until 30 eval '! last_status_is ok' || abort "the reading did not see the star leave the guide"
await_drained || true
read -r share _ < <(hear 2 no-reading)
check "no reading: silence (loud share $share)" eval '[ "$share" = 0.00 ]'
check "the readings then give no number" \
    eval '[ "$(tail -n 3 "$LOG" | awk -F, "\$2 == \"ok\"" | wc -l)" -eq 0 ]'
screenshot
save_shot sound-no-reading >/dev/null

# Back in focus, and the switch off again.
show_frame focused-again focusError=0
wait_until 30 last_status_is ok || abort "no reading once the star was back"
read -r share _ < <(hear 2 in-focus-again)
check "in focus again: the tone is back (loud share $share)" between "$share" 0.9 1
switch_sound off
await_drained || true
read -r share _ < <(hear 2 switched-off)
check "switched off: silence (loud share $share)" eval '[ "$share" = 0.00 ]'

wmctrl -i -c "$PANEL"
wait_exit 10
check "closing the panel ends the program" eval '[ "$EXIT_STATUS" = 0 ]'
finish
