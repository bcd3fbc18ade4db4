# shellcheck shell=bash
# Shared by the end-to-end scripts: a private Xvfb with openbox and a plain desktop colour,
# the program started as a person would, screenshots, the pointer, and a cleanup that always
# stops whatever was started. Every wait is a bounded poll.
#
# A script sources this with the program's path as its first argument, then calls start_x
# and start_program, runs its checks with pass/fail (or the expect_* helpers) and ends with
# finish; those and stop_pid and wait_until come from tests/support/harness.sh.

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb-session.sh"

E2E_NAME=$HARNESS_NAME
PROGRAM=${1:-}
if [ -z "$PROGRAM" ] || [ ! -x "$PROGRAM" ]; then
    echo "usage: bash $0 path/to/sparvel-mask-guide (got '${PROGRAM}')" >&2
    exit 2
fi
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")

for tool in Xvfb openbox xdotool xprop xwininfo xsetroot import convert od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$E2E_NAME: '$tool' is missing; install the Debian packages" \
            "xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox wmctrl" >&2
        exit 2
    fi
done

# The desktop colour: whatever the overlay leaves see-through shows exactly this.
ROOT_COLOUR=28324A
SCREEN_W=1920
SCREEN_H=1080

E2E_TMP=$(mktemp -d "/tmp/e2e-$E2E_NAME.XXXXXX")
ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$PROGRAM")/e2e-artifacts}/$E2E_NAME
mkdir -p "$ARTIFACTS"

# The overlay's title: the executable's file name without its extension.
OVERLAY_TITLE=$(basename "$PROGRAM")
OVERLAY_TITLE=${OVERLAY_TITLE%.*}

XVFB_PID=
OPENBOX_PID=
APP_PID=
APP_LOG=$E2E_TMP/app.log
SHOT=$E2E_TMP/shot.rgb
# shellcheck disable=SC2034 # read by the scripts after wait_exit
EXIT_STATUS=

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$E2E_TMP/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

cleanup() {
    local rc=$?
    if [ "$rc" -ne 0 ] && [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
        import -silent -window root "$ARTIFACTS/at-failure.png" 2>/dev/null || true
        echo "$E2E_NAME: screen at failure: $ARTIFACTS/at-failure.png" >&2
    fi
    if [ "$rc" -ne 0 ] && [ -s "$APP_LOG" ]; then
        echo "--- program output ---" >&2
        tail -n 20 "$APP_LOG" >&2
    fi
    stop_pid "$APP_PID"
    stop_pid "$OPENBOX_PID"
    stop_pid "$XVFB_PID"
    rm -rf "$E2E_TMP"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# ---- the X server, window manager and program ----------------------------------------------

# start_x [WIDTHxHEIGHT]: Xvfb on a display number it picks itself, openbox, a solid desktop.
start_x() {
    local size=${1:-1920x1080}
    SCREEN_W=${size%x*}
    SCREEN_H=${size#*x}
    xvfb_session_start "$size" "$E2E_TMP" || abort "$XVFB_SESSION_TROUBLE"
    XVFB_PID=$XVFB_SESSION_XVFB_PID
    OPENBOX_PID=$XVFB_SESSION_WM_PID
    xsetroot -solid "#$ROOT_COLOUR"
}


# start_program: starts it and waits until both of its windows are managed and shown.
start_program() {
    # Window ids come round again with each run: forget the last run's overlay frame.
    OVERLAY_FRAME=
    "$PROGRAM" >"$APP_LOG" 2>&1 &
    APP_PID=$!
    # E2E_START_SECONDS: more time where start-up is slower, as under Wine.
    wait_until "${E2E_START_SECONDS:-15}" windows_ready ||
        abort "the program's windows did not appear: expected '$OVERLAY_TITLE' and 'Control Panel'," \
            "found: $(for w in $(client_list); do printf "'%s' " "$(window_name "$w")"; done)"
    # The first paint and the window shape follow the mapping; wait until the guide shows.
    wait_until 10 guide_drawn || abort "the guide was never drawn"
}

windows_ready() {
    app_running || abort "the program ended during start-up: $(tail -n5 "$APP_LOG")"
    OVERLAY=$(find_client "$OVERLAY_TITLE")
    PANEL=$(find_client "Control Panel")
    [ -n "$OVERLAY" ] && [ -n "$PANEL" ] || return 1
    is_viewable "$OVERLAY" && is_viewable "$PANEL" || return 1
    xprop -id "$PANEL" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

# Some stroke of the guide anywhere: the overlay is painted and shaped.
guide_drawn() {
    local x y
    read -r x y < <(client_pos "$OVERLAY")
    screenshot
    [ "$(pixel $((x + 486)) $((y + 486 - 60)))" != "$ROOT_COLOUR" ] ||
        [ "$(pixel $((x + 485)) $((y + 486 - 60)))" != "$ROOT_COLOUR" ]
}

app_running() { child_running "$APP_PID"; }

# wait_exit SECONDS: waits for the program to end and sets EXIT_STATUS to its exit status, or
# to "running" when it is still going. Not in a subshell: only this shell can reap it.
wait_exit() {
    EXIT_STATUS=0
    if ! wait_until "$1" eval '! app_running'; then
        describe_unended "$APP_PID"
        EXIT_STATUS=running
        return 0
    fi
    # shellcheck disable=SC2034 # read by the scripts
    wait "$APP_PID" 2>/dev/null || EXIT_STATUS=$?
    APP_PID=
}

# stop_program: ends a program left running by a failed case, before starting another.
stop_program() {
    stop_pid "$APP_PID"
    APP_PID=
}

# ---- the focus reading -------------------------------------------------------------------

# start_focus_reading LOG [OPTION...]: starts the program with its reading window, logging to
# LOG, and waits until all three windows show; READING is the reading window.
start_focus_reading() {
    "$PROGRAM" --focus-reading --log "$1" "${@:2}" >"$APP_LOG" 2>&1 &
    APP_PID=$!
    wait_until 15 windows_ready || abort "the guide's windows did not appear"
    wait_until 10 eval '[ -n "$(find_client "Focus Reading")" ]' || abort "no Focus Reading window"
    READING=$(find_client "Focus Reading")
    wait_until 10 is_viewable "$READING" || abort "Focus Reading is not shown"
}

# show_star_frame SHOW-FRAME PICTURE X Y: the picture in a window of its own, its top-left at
# X, Y, beneath the guide as a capture program's view would be; the last one is closed first.
# STAR_FRAME is the window, FRAME_PID its process (for the script's exit trap).
FRAME_PID=
show_star_frame() {
    [ -n "$FRAME_PID" ] && stop_pid "$FRAME_PID"
    "$1" "$2" "$3" "$4" >>"$E2E_TMP/frame.log" 2>&1 &
    FRAME_PID=$!
    wait_until 10 eval '[ -n "$(find_client "Star Frame")" ]' || abort "the frame window did not appear"
    STAR_FRAME=$(find_client "Star Frame")
    wait_until 10 is_viewable "$STAR_FRAME" || abort "the frame window is not shown"
    wmctrl -i -r "$STAR_FRAME" -b add,below
}

# log_lines: the readings the script's log (LOG) holds so far.
log_lines() { [ -f "$LOG" ] && wc -l <"$LOG" || echo 0; }

# ---- windows -----------------------------------------------------------------------------

client_list() { xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ',' | tr ' ' '\n' | sed '/^$/d'; }
stacking_list() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ',' | tr ' ' '\n' | sed '/^$/d'; }

# Window ids are compared as numbers: xprop prints hex, xdotool decimal.
same_window() { [ -n "$1" ] && [ -n "$2" ] && [ $(($1)) -eq $(($2)) ]; }

window_name() { xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p'; }

# find_client TITLE: the managed window with exactly that title.
find_client() {
    local w
    for w in $(client_list); do
        if [ "$(window_name "$w")" = "$1" ]; then
            echo "$w"
            return 0
        fi
    done
}

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }

net_wm_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }

# client_pos WINDOW: "x y" of the client area's top-left on the screen.
client_pos() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

client_size() {
    xwininfo -id "$1" 2>/dev/null | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}'
}

# frame_extents WINDOW: "left right top bottom" as the window manager reports them.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ','; }

# frame_of WINDOW: the window manager's frame around it, the child of the root holding it.
frame_of() {
    local w=$1 parent root
    root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    while :; do
        parent=$(xwininfo -tree -id "$w" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        if [ -z "$parent" ] || same_window "$parent" "$root"; then
            echo "$w"
            return 0
        fi
        w=$parent
    done
}

# window_under X Y: the top-level window (frame) that receives the pointer at X,Y.
window_under() {
    xdotool mousemove "$1" "$2" getmouselocation --shell | sed -n 's/^WINDOW=//p'
}

# ---- the screen --------------------------------------------------------------------------

# screenshot: the whole screen as raw RGB in $SHOT, read by pixel and count_colour.
screenshot() { import -silent -window root -depth 8 "rgb:$SHOT"; }

# save_shot NAME: the last screenshot as a PNG among the artifacts; prints its path.
save_shot() {
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" "$ARTIFACTS/$1.png"
    echo "$ARTIFACTS/$1.png"
}

# pixel X Y: the colour in the last screenshot as upper-case RRGGBB.
pixel() {
    local v
    v=$(od -An -tx1 -j $((($2 * SCREEN_W + $1) * 3)) -N3 "$SHOT")
    v=${v// /}
    echo "${v^^}"
}

# count_colour X Y W H RRGGBB [TOLERANCE]: pixels of the last screenshot in that rectangle
# whose channels are each within TOLERANCE (default 40 of 255) of the colour.
count_colour() {
    local x=$1 y=$2 w=$3 h=$4 colour=$5 tol=${6:-40}
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "${w}x${h}+${x}+${y}" +repage \
        -depth 8 txt:- | awk -v r=$((16#${colour:0:2})) -v g=$((16#${colour:2:2})) -v b=$((16#${colour:4:2})) -v t="$tol" '
        function near(a, c) { return a - c <= t && c - a <= t }
        BEGIN { n = 0 }
        /^[0-9]/ {
            split($2, v, /[(),]/)
            if (near(v[2], r) && near(v[3], g) && near(v[4], b)) n++
        }
        END { print n }'
}

# find_colour_near X Y RRGGBB [RADIUS]: prints "x y" of a pixel of exactly that colour within
# RADIUS (default 1) pixels of X,Y in the last screenshot, nearest rows first; fails if none.
find_colour_near() {
    local r=${4:-1} want=${3,,} d row v i
    for d in $(seq 0 "$r"); do
        for row in $(($2 - d)) $(($2 + d)); do
            i=0
            while read -r v; do
                v=${v// /}
                if [ "$v" = "$want" ]; then
                    echo "$(($1 - r + i)) $row"
                    return 0
                fi
                i=$((i + 1))
            done < <(od -An -v -tx1 -w3 -j $(((row * SCREEN_W + $1 - r) * 3)) -N $(((2 * r + 1) * 3)) "$SHOT")
            [ "$d" -eq 0 ] && break
        done
    done
    return 1
}

# has_colour_near X Y RRGGBB [RADIUS]: the colour occurs exactly within RADIUS (default 1)
# pixels of X,Y; anti-aliasing and rounding may move a thin stroke by a pixel.
has_colour_near() { find_colour_near "$@" >/dev/null; }

# expect_pixels WHAT "X Y COLOUR [near]"...: polls fresh screenshots for up to 3 s until every
# listed pixel has its colour ("near": within a pixel), then reports each row as a case.
# COLOUR "!RRGGBB" means anything but that colour.
expect_pixels() {
    local what=$1 row i all
    shift
    for i in $(seq 1 15); do
        screenshot
        all=1
        for row in "$@"; do
            pixel_row_ok $row || { all=0; break; }
        done
        [ "$all" -eq 1 ] && break
        sleep 0.2
    done
    for row in "$@"; do
        set -- $row
        if pixel_row_ok $row; then
            pass "$what: ($1,$2) is ${3}${4:+ ($4)}"
        else
            fail "$what: ($1,$2) should be ${3}${4:+ ($4)} but is $(pixel "$1" "$2")"
        fi
    done
}

pixel_row_ok() {
    local x=$1 y=$2 want=$3 mode=${4:-}
    if [ "${want:0:1}" = "!" ]; then
        [ "$(pixel "$x" "$y")" != "${want:1}" ]
    elif [ "$mode" = near ]; then
        has_colour_near "$x" "$y" "$want"
    else
        [ "$(pixel "$x" "$y")" = "$want" ]
    fi
}

# colours_in X Y W H: the distinct colours of the last screenshot in that rectangle.
colours_in() {
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$SHOT" -crop "${3}x${4}+${1}+${2}" +repage \
        -depth 8 -format %c histogram:info:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | sort -u | tr '\n' ' '
}

# expect_only_colours WHAT X Y W H RRGGBB...: the rectangle shows nothing but these colours.
# Over the overlay that means no stroke edge is blended with the see-through white, which
# would show as a fringe on the desktop.
expect_only_colours() {
    local what=$1 x=$2 y=$3 w=$4 h=$5 seen extra c
    shift 5
    seen=$(colours_in "$x" "$y" "$w" "$h")
    extra=
    for c in $seen; do
        case " ${*^^} " in *" ${c^^} "*) ;; *) extra+="${c^^} " ;; esac
    done
    if [ -z "$extra" ]; then
        pass "$what: only ${*} in ${w}x${h}+${x}+${y}"
    else
        fail "$what: unexpected colours in ${w}x${h}+${x}+${y}: ${extra}(allowed: $*)"
    fi
}

# expect_window_under WHAT X Y overlay|not-overlay: where the pointer at X,Y lands.
expect_window_under() {
    local what=$1 x=$2 y=$3 want=$4 under frame
    [ -n "${OVERLAY_FRAME:-}" ] || OVERLAY_FRAME=$(frame_of "$OVERLAY")
    frame=$OVERLAY_FRAME
    under=$(window_under "$x" "$y")
    if same_window "$under" "$frame" || same_window "$under" "$OVERLAY"; then
        [ "$want" = overlay ] && pass "$what: pointer at ($x,$y) is on the overlay" ||
            fail "$what: pointer at ($x,$y) is caught by the overlay; it should pass through"
    else
        [ "$want" = not-overlay ] && pass "$what: pointer at ($x,$y) passes through the overlay" ||
            fail "$what: pointer at ($x,$y) passes through (window $under); the overlay should take it"
    fi
}

# ---- the control panel -------------------------------------------------------------------

# panel_xy X Y: a point in the panel's client area as screen coordinates.
panel_xy() {
    local px py
    read -r px py < <(client_pos "$PANEL")
    echo "$((px + $1)) $((py + $2))"
}

# panel_click X Y [BUTTON]: clicks a point of the panel's client area.
panel_click() {
    local sx sy
    read -r sx sy < <(panel_xy "$1" "$2")
    xdotool mousemove "$sx" "$sy" click "${3:-1}"
}

# overlay_pos: "left top" of the overlay.
overlay_pos() { client_pos "$OVERLAY"; }
