# shellcheck shell=bash
# The one way the scripts and tests start and stop a virtual display: Xvfb on a display number
# it picks itself, then openbox with the system-wide configuration. Sourced; every wait is a
# bounded poll, and nothing here runs in a subshell, so the caller always holds the process
# ids it has to stop.
#
#   xvfb_session_start WIDTHxHEIGHT WORK_DIR   exports DISPLAY; sets XVFB_SESSION_XVFB_PID and
#                                              XVFB_SESSION_WM_PID; on failure returns 1 with
#                                              the reason in XVFB_SESSION_TROUBLE; the
#                                              window manager's log is XVFB_SESSION_WM_LOG,
#                                              with its debug lines when XVFB_SESSION_WM_DEBUG=1
#   xvfb_session_stop                          stops both, window manager first
#
# stop_pid and wait_until, which the callers use too, come from tests/support/harness.sh.

source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/harness.sh"

XVFB_SESSION_XVFB_PID=
XVFB_SESSION_WM_PID=
XVFB_SESSION_WM_LOG=
XVFB_SESSION_TROUBLE=

xvfb_session_x_answers() { xprop -root _NET_SUPPORTED >/dev/null 2>&1 || xwininfo -root >/dev/null 2>&1; }
xvfb_session_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
xvfb_session_showing_desktop() { xprop -root _NET_SHOWING_DESKTOP 2>/dev/null | grep -q "= $1\$"; }
# Asked again at each poll: a request sent while openbox is still starting may go unheard.
xvfb_session_show_desktop() { wmctrl -k "$1" 2>/dev/null && xvfb_session_showing_desktop "$2"; }

# The first synthetic key a server gets makes XTEST's keyboard the source of the core keyboard,
# and the server tells every client that the keyboard map changed. openbox then drops all its
# key bindings and takes them back one by one, a round trip each; a key that comes meanwhile
# passes them by, and an Alt+F4 reaches the window as a plain key and closes nothing. So the
# session's first key is sent here, before anything is started. openbox reads its events in
# order, so once it has answered a request sent after that key, its bindings are back.
xvfb_session_settle_keyboard() {
    command -v xdotool >/dev/null 2>&1 && command -v wmctrl >/dev/null 2>&1 || return 0
    if ! xdotool key shift; then
        XVFB_SESSION_TROUBLE="xdotool could not send a key to $DISPLAY"
        return 1
    fi
    if ! wait_until 20 xvfb_session_show_desktop on 1 || ! wait_until 20 xvfb_session_show_desktop off 0; then
        XVFB_SESSION_TROUBLE="openbox on $DISPLAY did not answer after the first key: $(tail -n 5 "$XVFB_SESSION_WM_LOG")"
        return 1
    fi
}

# Tried twice: on a machine shared with other X servers a start-up now and then fails.
xvfb_session_start() {
    local size=${1:-1920x1080} work=$2
    xvfb_session_start_once "$size" "$work" && return 0
    xvfb_session_stop
    xvfb_session_start_once "$size" "$work"
}

xvfb_session_start_once() {
    local size=$1 work=$2 numberfile=$2/xvfb-display
    : >"$numberfile"
    # -noreset: otherwise the server resets when its last client leaves (the first probe
    # below), and a client connecting meanwhile, openbox say, is refused.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$numberfile" \
        >"$work/xvfb.log" 2>&1 &
    XVFB_SESSION_XVFB_PID=$!
    if ! wait_until 10 test -s "$numberfile"; then
        XVFB_SESSION_TROUBLE="Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
        return 1
    fi
    DISPLAY=":$(head -n1 "$numberfile")"
    export DISPLAY
    if ! wait_until 10 xvfb_session_x_answers; then
        XVFB_SESSION_TROUBLE="Xvfb on $DISPLAY does not answer: $(tail -n 5 "$work/xvfb.log")"
        return 1
    fi
    # The system-wide configuration, whatever the user's own says: Alt+F4 closes, a click
    # focuses and raises.
    local config=()
    [ -f /etc/xdg/openbox/rc.xml ] && config=(--config-file /etc/xdg/openbox/rc.xml)
    # Its debug lines say what it did with each event (too many for the timed nudge tests).
    [ "${XVFB_SESSION_WM_DEBUG:-0}" = 1 ] && config+=(--debug)
    XVFB_SESSION_WM_LOG=$work/openbox.log
    openbox "${config[@]}" >"$XVFB_SESSION_WM_LOG" 2>&1 &
    XVFB_SESSION_WM_PID=$!
    if ! wait_until 10 xvfb_session_wm_running; then
        XVFB_SESSION_TROUBLE="openbox did not start on $DISPLAY (Xvfb $(kill -0 "$XVFB_SESSION_XVFB_PID" \
            2>/dev/null && echo running || echo gone)): $(tail -n 5 "$work/openbox.log" "$work/xvfb.log")"
        return 1
    fi
    xvfb_session_settle_keyboard
}

xvfb_session_stop() {
    stop_pid "$XVFB_SESSION_WM_PID"
    XVFB_SESSION_WM_PID=
    stop_pid "$XVFB_SESSION_XVFB_PID"
    XVFB_SESSION_XVFB_PID=
}
