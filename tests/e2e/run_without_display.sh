#!/usr/bin/env bash
# scripts/run on a machine without a display: it starts a virtual one, saves a 1920x1080
# screenshot, ends with status 0 and leaves no process behind. Run in a session of its own,
# so that whatever it started can be found afterwards.
#
# usage: run_without_display.sh path/to/sparvel-mask-guide

set -euo pipefail

PROGRAM=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
RUN=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/run
TMP=$(mktemp -d /tmp/run-without-display.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
FAILED=0

check() {
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; FAILED=1; fi
}

SHOT=$(dirname "$PROGRAM")/screenshot.png
rm -f "$SHOT"
status=0
# setsid: its own session, whose id is that of the first process, printed before the exec.
env -u DISPLAY -u WAYLAND_DISPLAY SPARVEL_PROGRAM="$PROGRAM" XDG_RUNTIME_DIR="$TMP" \
    setsid bash -c 'echo $$ >"$0"; exec timeout 120 bash "$1"' "$TMP/sid" "$RUN" \
    >"$TMP/out.log" 2>&1 || status=$?
SID=$(cat "$TMP/sid")

left_behind() { ps -e -o sid=,pid=,comm= | awk -v s="$SID" '$1 == s {print $2, $3}'; }
nothing_left() {
    local i
    # The last kills are synchronous, but give the kernel a moment to reap.
    for i in 1 2 3 4 5 6 7 8 9 10; do
        [ -z "$(left_behind)" ] && return 0
        sleep 0.2
    done
    echo "still running: $(left_behind | tr '\n' ' ')" >&2
    return 1
}
says_where() { grep -qF "Screenshot: $SHOT" "$TMP/out.log"; }
is_full_screen_png() { [ "$(identify -format '%m %wx%h' "$SHOT" 2>/dev/null)" = "PNG 1920x1080" ]; }
shows_program() {
    # More than the plain desktop: the guide's strokes and the panel.
    [ "$(convert "$SHOT" -format %k info:)" -gt 10 ]
}

check "scripts/run ends with status 0 (got $status)" test "$status" -eq 0
check "it says where the screenshot is" says_where
check "the screenshot is a 1920x1080 PNG" is_full_screen_png
check "the screenshot shows the program" shows_program
check "no process it started is left running" nothing_left
if [ "$FAILED" -ne 0 ]; then
    echo "--- scripts/run said ---" >&2
    cat "$TMP/out.log" >&2
    exit 1
fi
