#!/usr/bin/env bash
# The virtual display every X11 test runs on. The first synthetic key a server gets changes the
# keyboard map, and openbox re-takes all its key bindings; a key arriving meanwhile passes them
# by (an Alt+F4 then closes nothing). The session must have had that change, and openbox must
# have taken it up, before it is handed over, and later keys must not bring it again.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/harness.sh"
source "$HERE/../../scripts/xvfb-session.sh"
for tool in Xvfb openbox xdotool wmctrl xprop; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$HARNESS_NAME: '$tool' is missing; install xvfb openbox xdotool wmctrl x11-utils" >&2
        exit 2
    }
done
WORK=$(mktemp -d /tmp/xvfb-session-test.XXXXXX)
trap 'xvfb_session_stop; rm -rf "$WORK"' EXIT

reloads() { grep -c 'Keyboard map changed' "$XVFB_SESSION_WM_LOG" || true; }

XVFB_SESSION_WM_DEBUG=1 xvfb_session_start 640x480 "$WORK" || abort "$XVFB_SESSION_TROUBLE"
check "the window manager took up the keyboard's first key before the session was handed over" \
    test "$(reloads)" -ge 1
before=$(reloads)
# Another key, then a request openbox answers only after every event before it.
xvfb_session_settle_keyboard || abort "openbox did not answer"
check "a later key does not make the window manager re-take its key bindings" \
    test "$(reloads)" -eq "$before"
finish
