# shellcheck shell=bash
# Shared by the session scripts: a private Xvfb with openbox, the real program started as a
# person would start it (optionally under a checker such as valgrind), input through xdotool
# and a cleanup that always stops whatever was started. Every wait is bounded.
#
# A script sources this with the program's path as its first argument, calls start_x and
# start_program, acts with the panel_* helpers and ends with close_and_expect_clean_exit.
# A failure stops the script at once (abort).

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb-session.sh"

NAME=$HARNESS_NAME
PROGRAM=${1:-}
if [ -z "$PROGRAM" ] || [ ! -x "$PROGRAM" ]; then
    echo "usage: bash $0 path/to/sparvel-mask-guide ... (got '$PROGRAM')" >&2
    exit 2
fi
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$NAME: '$tool' is missing; install xvfb openbox xdotool x11-utils" >&2
        exit 2
    }
done

WORK=$(mktemp -d "/tmp/reliability-$NAME.XXXXXX")
APP_LOG=$WORK/app.log
XVFB_PID=
OPENBOX_PID=
APP_PID=
PANEL=
OVERLAY=
# A checker the program runs under, e.g. (valgrind --tool=memcheck ...); empty for none.
WRAPPER=()

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

cleanup() {
    local rc=$?
    if [ "$rc" -ne 0 ] && [ -s "$APP_LOG" ]; then
        echo "--- program output (last 40 lines) ---" >&2
        tail -n 40 "$APP_LOG" >&2
    fi
    # A script may tell more about a failure by defining on_failure.
    if [ "$rc" -ne 0 ] && declare -F on_failure >/dev/null; then
        on_failure || true
    fi
    stop_pid "$APP_PID"
    stop_pid "$OPENBOX_PID"
    stop_pid "$XVFB_PID"
    rm -rf "$WORK"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP


# start_x [WIDTHxHEIGHT]: Xvfb on a display number it picks itself, then openbox.
start_x() {
    xvfb_session_start "${1:-1920x1080}" "$WORK" || abort "$XVFB_SESSION_TROUBLE"
    XVFB_PID=$XVFB_SESSION_XVFB_PID
    OPENBOX_PID=$XVFB_SESSION_WM_PID
}

app_running() { child_running "$APP_PID"; }

expect_running() {
    app_running || abort "the program ended during the session ($*): $(tail -n 20 "$APP_LOG")"
}

find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }

windows_shown() {
    expect_running "start-up"
    PANEL=$(find_window "Control Panel")
    OVERLAY=$(find_window "sparvel-mask-guide")
    [ -n "$PANEL" ] && [ -n "$OVERLAY" ]
}

# start_program [SECONDS]: waits until both windows are on the screen.
start_program() {
    "${WRAPPER[@]}" "$PROGRAM" >"$APP_LOG" 2>&1 &
    APP_PID=$!
    wait_until "${1:-15}" windows_shown || abort "the windows did not appear"
    wait_until "${1:-15}" startup_settled "$OVERLAY" || abort "the overlay was not brought to the front"
}

# ---- input ----------------------------------------------------------------------------

# At a point of the panel's client area.
panel_move() { xdotool mousemove --window "$PANEL" "$1" "$2"; }
panel_down() { panel_move "$1" "$2" && xdotool mousedown "$3"; }
panel_up() { panel_move "$1" "$2" && xdotool mouseup "$3"; }
panel_click() { panel_move "$1" "$2" && xdotool click "$3"; }
press_key() { xdotool key --clearmodifiers "$1"; }

window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# close_window WINDOW [SECONDS]: as a person does, Alt+F4 with that window active.
close_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    wait_until "${2:-15}" window_active "$1" || abort "window $1 could not be made the active window"
    xdotool key --clearmodifiers alt+F4
}

# close_and_expect_clean_exit panel|overlay [SECONDS]
close_and_expect_clean_exit() {
    local which=$1 seconds=${2:-15} window status=0
    window=$PANEL
    [ "$which" = overlay ] && window=$OVERLAY
    close_window "$window" "$seconds"
    if ! wait_until "$seconds" eval '! app_running'; then
        describe_unended "$APP_PID" "$window"
        # Whether the window manager's own close reaches it: tells a lost key from a program
        # that does not end.
        wmctrl -i -c "$window" 2>/dev/null
        if wait_until 20 eval '! app_running'; then
            echo "the window manager's close (wmctrl -c) then ended it" >&2
        else
            echo "the window manager's close (wmctrl -c) did not end it either" >&2
        fi
        abort "the program was still running $seconds s after its $which was closed"
    fi
    wait "$APP_PID" 2>/dev/null || status=$?
    APP_PID=
    [ "$status" -eq 0 ] || abort "closing the $which: the program exited with status $status"
    echo "ok   $NAME: closing the $which ended the program with status 0"
}
