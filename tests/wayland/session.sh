# shellcheck shell=bash
# Shared by the Wayland scripts: a private headless GNOME compositor (mutter) with Xwayland,
# PipeWire, WirePlumber and the screen-cast portal on a private session bus; checks reported
# as in the X11 end-to-end scripts. Every service is started here, waited for with a bounded
# poll until it answers, and stopped by its process id.
#
# A script sources this, calls start_desktop WIDTHxHEIGHT, runs its checks and ends with
# finish (pass, fail, check, abort, finish, wait_until and stop_pid are tests/support/harness.sh's).
# It must run inside dbus-run-session (run_in_private_bus does that).

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

WL_NAME=$HARNESS_NAME
SKIP=77
PYTHON=/usr/bin/python3 # the system's, which has the GObject bindings
WL_TMP=${WL_TMP:-}
PIDS=()

# run_in_private_bus "$@": runs this script again inside its own session bus.
run_in_private_bus() {
    if [ -z "${SPARVEL_PRIVATE_BUS:-}" ]; then
        SPARVEL_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
    fi
}

# needs TOOL...: skips the script when a tool of the desktop is missing.
needs() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "$tool" ]; then
            echo "$WL_NAME: '$tool' is missing (scripts/test installs it); skipped"
            exit $SKIP
        fi
    done
}

# A limit of the compositor, known and recorded: neither a pass nor a failure.
known() { echo "known $WL_NAME: $*"; }
# start NAME COMMAND...: in the background, its output in $WL_TMP/NAME.log; sets LAST_PID.
start() {
    local name=$1
    shift
    "$@" >"$WL_TMP/$name.log" 2>&1 &
    LAST_PID=$!
    PIDS+=("$LAST_PID")
}

# Stops everything started, the last first.
stop_all() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        stop_pid "${PIDS[i]}"
    done
    PIDS=()
}

wl_cleanup() {
    local rc=$?
    if [ "$rc" -ne 0 ] && [ -n "$WL_TMP" ]; then
        local log
        for log in "$WL_TMP"/*.log; do
            [ -s "$log" ] || continue
            echo "--- $(basename "$log") ---" >&2
            tail -n 15 "$log" >&2
        done
    fi
    stop_all
    # The bus starts the document portal on demand, which mounts itself in the runtime folder.
    if [ -n "$WL_TMP" ] && mountpoint -q "$WL_TMP/run/doc" 2>/dev/null; then
        fusermount3 -u "$WL_TMP/run/doc" 2>/dev/null || fusermount -u "$WL_TMP/run/doc" 2>/dev/null ||
            umount -l "$WL_TMP/run/doc" 2>/dev/null || true
    fi
    [ -n "$WL_TMP" ] && rm -rf "$WL_TMP"
    exit "$rc"
}

on_bus() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

portal_answers() {
    gdbus call --session --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop --method org.freedesktop.DBus.Properties.Get \
        org.freedesktop.portal.ScreenCast version >/dev/null 2>&1
}

# start_desktop WIDTHxHEIGHT: PipeWire and WirePlumber (without which a cast stays paused),
# mutter headless with one virtual monitor and Xwayland, then the GNOME portal. Exports
# WAYLAND_DISPLAY and DISPLAY for what runs on it.
start_desktop() {
    local size=$1
    WL_TMP=$(mktemp -d "/tmp/wayland-$WL_NAME.XXXXXX")
    trap wl_cleanup EXIT
    trap 'exit 130' INT TERM HUP
    export XDG_RUNTIME_DIR=$WL_TMP/run HOME=$WL_TMP/home
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$HOME"
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=memory
    export GTK_A11Y=atspi NO_AT_BRIDGE=0
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

    start pipewire pipewire
    PIPEWIRE_PID=$LAST_PID
    wait_until 15 test -S "$XDG_RUNTIME_DIR/pipewire-0" || abort "PipeWire did not start"
    start wireplumber wireplumber
    wait_until 15 eval 'pw-cli ls Client 2>/dev/null | grep -qi wireplumber' ||
        abort "WirePlumber did not join PipeWire"

    start mutter mutter --headless --wayland --wayland-display=wayland-sparvel \
        --virtual-monitor "$size"
    MUTTER_PID=$LAST_PID
    wait_until 30 test -S "$XDG_RUNTIME_DIR/wayland-sparvel" || abort "mutter did not start"
    wait_until 30 grep -q 'public X11 display' "$WL_TMP/mutter.log" || abort "mutter gave no X display"
    wait_until 30 on_bus org.gnome.Mutter.ScreenCast || abort "mutter's screen cast is not on the bus"
    export WAYLAND_DISPLAY=wayland-sparvel
    DISPLAY=$(grep -o 'public X11 display :[0-9]*' "$WL_TMP/mutter.log" | head -n 1 | grep -o ':[0-9]*')
    export DISPLAY
    # Xwayland admits only clients with mutter's cookie.
    XAUTHORITY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
    [ -n "$XAUTHORITY" ] || abort "mutter left no Xwayland cookie"
    export XAUTHORITY
    dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP \
        XDG_RUNTIME_DIR XDG_SESSION_TYPE HOME XDG_CONFIG_HOME XDG_DATA_HOME GSETTINGS_BACKEND

    start portal-gnome /usr/libexec/xdg-desktop-portal-gnome
    wait_until 30 on_bus org.freedesktop.impl.portal.desktop.gnome || abort "the GNOME portal did not start"
    start portal /usr/libexec/xdg-desktop-portal
    wait_until 30 portal_answers || abort "the portal does not answer"
}
