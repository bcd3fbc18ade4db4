#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from the build tree, unpacked into a
# scratch root (or, as root on CI's throwaway machine, installed with apt and removed again),
# its files where a desktop looks for them, every library it links named in its dependencies,
# and the program started from its menu entry on Xvfb with openbox: both windows appear and
# closing the panel with Alt+F4 ends it with status 0. The command-line reader sparvel-focus
# comes with it, with its manual page, and runs from the package; so does the focus reading's
# module, which the installed program finds, and the Python module sparvel, which the system's
# python3 imports from its dist-packages. The mask simulator from the package runs the
# user's guide's INDI examples as written.
#
# usage: deb_install.sh CPACK BUILD_DIR

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb-session.sh"

CPACK=$1
BUILD=$(cd "$2" && pwd)
PACKAGE=sparvel-mask-guide
APP_ID=org.sparvel.MaskGuide
ICON_SIZES="16 24 32 48 64 128 256"
REQUIRED_DEPENDS="libqt6widgets6 libqt6gui6 libqt6core6 libxcb1 fonts-liberation qt6-qpa-plugins
    libcfitsio10 qt6-image-formats-plugins libindidriver1"

for tool in dpkg-deb dpkg-shlibdeps objdump desktop-file-validate appstreamcli Xvfb openbox xdotool \
    xprop groff xmllint; do
    command -v "$tool" >/dev/null || {
        echo "deb_install: '$tool' is missing (packages dpkg-dev binutils desktop-file-utils" \
            "appstream xvfb openbox xdotool x11-utils groff-base libxml2-utils)" >&2
        exit 2
    }
done

TMP=$(mktemp -d /tmp/deb-install.XXXXXX)
XVFB_PID=
OPENBOX_PID=
APP_PID=
INSTALLED_FOR_REAL=0

cleanup() {
    local pid
    for pid in $APP_PID $OPENBOX_PID $XVFB_PID; do
        stop_pid "$pid"
    done
    if [ "$INSTALLED_FOR_REAL" -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$PACKAGE" >/dev/null 2>&1 ||
            echo "deb_install: could not remove the installed $PACKAGE" >&2
    fi
    rm -rf "$TMP"
}
trap cleanup EXIT

# quietly COMMAND...: its output only when it fails.
quietly() {
    "$@" >"$TMP/quietly.log" 2>&1 || {
        tail -n 20 "$TMP/quietly.log" >&2
        return 1
    }
}

# ---- the package -------------------------------------------------------------------------

"$CPACK" --config "$BUILD/CPackConfig.cmake" -G DEB -B "$TMP/out" >"$TMP/cpack.log" 2>&1 ||
    abort "cpack failed: $(tail -n 20 "$TMP/cpack.log")"
DEB=$(find "$TMP/out" -maxdepth 1 -name "${PACKAGE}_*.deb" | head -n1)
[ -n "$DEB" ] || abort "cpack made no ${PACKAGE}_*.deb: $(ls "$TMP/out")"

depends_names() { dpkg-deb -f "$DEB" Depends | tr ',|' '\n' | sed 's/(.*//; s/:.*//; s/ //g' | sed '/^$/d'; }

names_package() { [ "$(dpkg-deb -f "$DEB" Package)" = "$PACKAGE" ]; }

depends_on() { depends_names | grep -qx "$1"; }

packed_files() { dpkg-deb --fsys-tarfile "$DEB" | tar -t | grep -v '/$' | sed 's|^\./||'; }

# The focus reading's module, in the package's own folder of the library directory.
READING_MODULE=$(packed_files | grep -E "^usr/lib/([^/]+/)?$PACKAGE/sparvel-focus-reading\.so\$" || true)
# The Python module, where the system's python3 looks for the packages Debian installs.
PYTHON=/usr/bin/python3
PYTHON_SITE=$("$PYTHON" -c "import sysconfig; s = 'deb_system' if 'deb_system' in sysconfig.get_scheme_names() else None; print(sysconfig.get_path('platlib', s, vars={'base': '/usr', 'platbase': '/usr'}).lstrip('/'))")
PYTHON_MODULE=$PYTHON_SITE/sparvel$("$PYTHON" -c "import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'))")

expected_files() {
    local size
    echo "usr/bin/$PACKAGE"
    [ -z "$READING_MODULE" ] || echo "$READING_MODULE"
    echo "usr/bin/sparvel-focus"
    echo "$PYTHON_MODULE"
    echo "$PYTHON_SITE/sparvel.pyi"
    echo "usr/bin/indi_sparvel_focus"
    echo "usr/share/indi/indi_sparvel_focus.xml"
    echo "usr/bin/indi_sparvel_mask_simulator"
    echo "usr/share/indi/indi_sparvel_mask_simulator.xml"
    echo "usr/share/man/man1/indi_sparvel_mask_simulator.1.gz"
    echo "usr/share/man/man1/sparvel-focus.1.gz"
    echo "usr/share/man/man1/$PACKAGE.1.gz"
    echo "usr/share/man/man1/indi_sparvel_focus.1.gz"
    echo "usr/share/applications/$APP_ID.desktop"
    echo "usr/share/metainfo/$APP_ID.metainfo.xml"
    echo "usr/share/doc/$PACKAGE/copyright"
    echo "usr/share/doc/$PACKAGE/changelog.gz"
    for size in $ICON_SIZES; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    done
}


has_exactly_the_expected_files() {
    diff <(expected_files | sort) <(packed_files | sort) >&2
}

check "the package is called $PACKAGE" names_package
check "the package holds the focus reading's module in /usr/lib/$PACKAGE" [ -n "$READING_MODULE" ]
for dep in $REQUIRED_DEPENDS; do
    check "the package depends on $dep" depends_on "$dep"
done
check "the package holds exactly the program, its reading module, sparvel-focus, the Python module and its stub, the INDI driver and the mask simulator with their entries, their manuals, the menu entry, icons, metainfo, copyright and changelog" \
    has_exactly_the_expected_files

# What Debian's own checker calls an error: a package that breaks policy.
lintian_finds_no_errors() {
    if ! command -v lintian >/dev/null; then
        echo "lintian is missing (package lintian)" >&2
        return 1
    fi
    lintian --no-tag-display-limit "$DEB" >"$TMP/lintian.log" 2>&1 || true
    if grep -q '^E: ' "$TMP/lintian.log"; then
        grep '^E: ' "$TMP/lintian.log" >&2
        return 1
    fi
}
check "lintian finds no errors in the package" lintian_finds_no_errors

# ---- installed ---------------------------------------------------------------------------

# The files are checked as unpacked; the program runs from wherever the package went.
ROOT=$TMP/root
dpkg -x "$DEB" "$ROOT"
if [ "$(id -u)" -eq 0 ] && [ -n "${CI:-}" ] && ! dpkg -s "$PACKAGE" >/dev/null 2>&1; then
    RUN_ROOT=
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$DEB" \
        >"$TMP/apt.log" 2>&1 || abort "apt-get could not install the package: $(tail -n 20 "$TMP/apt.log")"
    INSTALLED_FOR_REAL=1
    echo "ok   apt-get installs the package"
else
    RUN_ROOT=$ROOT
    check "apt-get can satisfy the package's dependencies" \
        quietly apt-get install --simulate --no-install-recommends "$DEB"
fi

# The size a PNG's header gives, as "WIDTHxHEIGHT".
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    echo "${w}x${h}"
}

icon_fits_its_folder() {
    local file=$ROOT/usr/share/icons/hicolor/$1/apps/$APP_ID.png
    [ "$(png_size "$file")" = "$1" ] || {
        echo "$file is $(png_size "$file")" >&2
        return 1
    }
}

for size in $ICON_SIZES; do
    check "the ${size}x${size} icon is a ${size}x${size} picture" icon_fits_its_folder "${size}x${size}"
done

# Each library the program links comes from a package that the package depends on.
# With a merged /usr, dpkg may know a library under /lib or /usr/lib, by link or by file.
owning_package() {
    local path found candidate owner
    path=$(ldconfig -p | awk -v lib="$1" '$1 == lib {print $NF; exit}')
    [ -n "$path" ] || return 1
    for found in "$path" "$(readlink -f "$path")"; do
        for candidate in "$found" "${found#/usr}" "/usr${found#/usr}"; do
            owner=$(dpkg -S "$candidate" 2>/dev/null | head -n1) || continue
            [ -n "$owner" ] || continue
            echo "${owner%%:*}"
            return 0
        done
    done
    return 1
}

library_package_is_a_dependency() {
    local package
    package=$(owning_package "$1") || {
        echo "$1 is not installed" >&2
        return 1
    }
    depends_on "$package" || {
        echo "$1 comes from $package, which the package does not depend on" >&2
        return 1
    }
}

PROGRAM=$ROOT/usr/bin/$PACKAGE
DESKTOP=$ROOT/usr/share/applications/$APP_ID.desktop

for library in $(objdump -p "$PROGRAM" "$ROOT/usr/bin/sparvel-focus" "$ROOT/usr/bin/indi_sparvel_focus" \
    "$ROOT/usr/bin/indi_sparvel_mask_simulator" \
    ${READING_MODULE:+"$ROOT/$READING_MODULE"} "$ROOT/$PYTHON_MODULE" | awk '$1 == "NEEDED" {print $2}' | sort -u); do
    check "the package depends on the package providing $library" \
        library_package_is_a_dependency "$library"
done

# INDI's driver lists as KStars and Ekos's profile editor read them: each driver in its group,
# named as the device calls itself.
driver_entry() { # DRIVER GROUP LABEL XPATH-TAIL
    xmllint --xpath "string(//devGroup[@group='$2']/device[@label='$3']/driver$4)" \
        "$ROOT/usr/share/indi/$1.xml"
}
driver_list_names_the_driver() { # DRIVER GROUP LABEL
    xmllint --noout "$ROOT/usr/share/indi/$1.xml" && [ "$(driver_entry "$@" '')" = "$1" ] &&
        [ "$(driver_entry "$@" '/@name')" = "$3" ] || {
        cat "$ROOT/usr/share/indi/$1.xml" >&2
        return 1
    }
}
check "the INDI driver list names indi_sparvel_focus as Sparvel Focus under Auxiliary" \
    driver_list_names_the_driver indi_sparvel_focus Auxiliary "Sparvel Focus"
check "the INDI driver list names indi_sparvel_mask_simulator as Sparvel Mask Simulator under CCDs" \
    driver_list_names_the_driver indi_sparvel_mask_simulator CCDs "Sparvel Mask Simulator"

# Each manual page as man shows it: groff finds nothing to warn about.
manual_renders_cleanly() {
    local warnings
    warnings=$(gzip -dc "$ROOT/usr/share/man/man1/$1.1.gz" | groff -man -ww -z 2>&1) &&
        [ -z "$warnings" ] || {
        echo "$warnings" >&2
        return 1
    }
}
for manual in sparvel-focus "$PACKAGE" indi_sparvel_focus indi_sparvel_mask_simulator; do
    check "the $manual manual page renders without warnings" manual_renders_cleanly "$manual"
done

# The description as apt show and dpkg print it: the summary, then paragraphs in plain words,
# nothing of CMake's lists in them.
description_reads_as_written() {
    local description
    description=$(dpkg-deb -f "$DEB" Description)
    head -n1 <<<"$description" | grep -qx "Angle guide for the diffraction spikes of a focusing mask" &&
        grep -q "indi_sparvel_focus, the auxiliary device Sparvel Focus," <<<"$description" &&
        ! grep -q ";" <<<"$description" || {
        echo "$description" >&2
        return 1
    }
}
check "the package's description reads as written" description_reads_as_written

check "the installed menu entry validates" quietly desktop-file-validate "$DESKTOP"
check "the installed metainfo, with its menu entry, validates" \
    quietly appstreamcli validate-tree --no-net --strict "$ROOT"

desktop_value() { sed -n "s/^$1=//p" "$DESKTOP" | head -n1; }

# The command a menu runs: Exec less its field codes, found on a PATH whose /usr/bin is the
# installed one.
PROGRAM=$RUN_ROOT/usr/bin/$PACKAGE
DESKTOP=$RUN_ROOT/usr/share/applications/$APP_ID.desktop
EXEC_LINE=$(desktop_value Exec | sed 's/ %[fFuUick]//g')
read -r -a EXEC_WORDS <<<"$EXEC_LINE"
PATH_FOR_MENU=$RUN_ROOT/usr/bin:$PATH
if [ -n "$RUN_ROOT" ] && [ "${EXEC_WORDS[0]:0:1}" = / ]; then
    EXEC_WORDS[0]=$RUN_ROOT${EXEC_WORDS[0]}
fi
exec_resolves_to_program() {
    local found
    found=$(PATH=$PATH_FOR_MENU command -v "${EXEC_WORDS[0]}") || return 1
    [ "$(readlink -f "$found")" = "$(readlink -f "$PROGRAM")" ] || {
        echo "Exec '$EXEC_LINE' runs $found" >&2
        return 1
    }
}
# sparvel-focus from the package: its version, and a PNG from the package read (whatever it
# shows, it is a readable image).
FOCUS=$RUN_ROOT/usr/bin/sparvel-focus
focus_tells_version() {
    [ "$("$FOCUS" --version | head -n1)" = "sparvel-focus $(dpkg-deb -f "$DEB" Version)" ]
}
# A Debian build carries every feature: each program's --version names what it was built with
# and lacks nothing.
GUIDE_FEATURES=("X11 screen capture" "Wayland screen capture" "sound" "INDI cameras and focusers"
    "ASCOM Alpaca cameras and focusers" "serving the readings over HTTP" "the Python module sparvel")
FOCUS_FEATURES=("INDI cameras and focusers" "ASCOM Alpaca cameras and focusers"
    "serving the readings over HTTP" "zlib-compressed XISF" "lz4-compressed XISF"
    "zstd-compressed XISF" "the Python module sparvel")
has_every_feature() {
    local program=$1 version feature
    shift
    version=$("$program" --version) || return 1
    grep -q '^built without:' <<<"$version" && { echo "$version" >&2 && return 1; }
    for feature in "$@"; do
        grep -q "^built with: .*$feature" <<<"$version" || { echo "$version" >&2 && return 1; }
    done
}
guide_has_every_feature() { has_every_feature "$PROGRAM" "${GUIDE_FEATURES[@]}"; }
focus_has_every_feature() { has_every_feature "$FOCUS" "${FOCUS_FEATURES[@]}"; }
focus_reads_a_png() {
    local line
    line=$("$FOCUS" --json "$RUN_ROOT/usr/share/icons/hicolor/64x64/apps/$APP_ID.png") || true
    case $line in
    *'"status":"unreadable"'* | '') echo "got: $line" >&2 && return 1 ;;
    esac
}
# The system's python3 imports the installed module (from the unpacked root's dist-packages
# when the package is not installed for real), of the package's version, and reads a PNG from
# the package with it (whatever it shows, it is a readable image).
python_imports_the_module() {
    local site=${RUN_ROOT:+$RUN_ROOT/$PYTHON_SITE} out
    out=$(cd "$TMP" && PYTHONPATH=$site "$PYTHON" -c "
import os, sparvel
assert os.path.realpath(sparvel.__file__) == os.path.realpath('$RUN_ROOT/$PYTHON_MODULE'), sparvel.__file__
print(sparvel.__version__)
print(sparvel.read_file('$RUN_ROOT/usr/share/icons/hicolor/64x64/apps/$APP_ID.png').status)" 2>&1) &&
        grep -qxE "$(dpkg-deb -f "$DEB" Version) (ok|no_star|too_faint|no_pattern)" <<<"${out//$'\n'/ }" || {
        echo "$out" >&2
        return 1
    }
}
check "the system's python3 imports the installed sparvel and reads a PNG with it" python_imports_the_module
stub_names_the_module() {
    grep -q '^def read(' "$ROOT/$PYTHON_SITE/sparvel.pyi" && grep -q '^class Series' "$ROOT/$PYTHON_SITE/sparvel.pyi"
}
check "the installed stub sparvel.pyi names read and Series" stub_names_the_module

# The installed driver under indiserver on a loopback port: it starts and offers its device.
# A port another program holds makes indiserver exit at once ("bind: Address already in use");
# another port is tried then.
driver_answers_under_indiserver() {
    local port pid answer="" _ attempt
    command -v indiserver >/dev/null || { echo "indiserver is missing (package indi-bin)" >&2 && return 1; }
    mkdir -p "$TMP/indi"
    for attempt in 1 2 3 4 5; do
        port=$(test_port)
        rm -f "$TMP/indi/socket"
        (cd "$TMP/indi" && HOME="$TMP/indi" exec indiserver -p "$port" -u "$TMP/indi/socket" \
            "$RUN_ROOT/usr/bin/indi_sparvel_focus" </dev/null >"$TMP/indi/server.log" 2>&1) &
        pid=$!
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            answer=$(indi_getprop -1 -p "$port" -t 2 "Sparvel Focus.DRIVER_INFO.DRIVER_EXEC" 2>/dev/null) &&
                [ -n "$answer" ] && break
            sleep 0.2
        done
        kill -0 "$pid" 2>/dev/null && break
        # Ended: whatever answered on that port was not this server.
        answer=""
        wait "$pid" 2>/dev/null
        grep -q 'Address already in use' "$TMP/indi/server.log" || break
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ "$answer" = indi_sparvel_focus ] || { tail -n 5 "$TMP/indi/server.log" >&2 && return 1; }
}
check "the installed indi_sparvel_focus answers under indiserver" driver_answers_under_indiserver
# The user's guide's INDI examples, as written, against the installed mask simulator.
guide_examples_run() {
    bash "$(dirname "${BASH_SOURCE[0]}")/guide_examples.sh" \
        "$(dirname "${BASH_SOURCE[0]}")/../../docs/user-guide.md" "$RUN_ROOT/usr/bin" \
        >"$TMP/guide_examples.log" 2>&1 || {
        grep -v '^ok ' "$TMP/guide_examples.log" >&2
        return 1
    }
}
check "the user's guide's INDI examples run against the installed mask simulator" guide_examples_run
check "the installed sparvel-focus tells its version" focus_tells_version
check "the installed sparvel-focus reads a PNG" focus_reads_a_png
check "the installed $PACKAGE was built with every feature" guide_has_every_feature
check "the installed sparvel-focus was built with every feature" focus_has_every_feature

icon_is_installed() { [ -f "$RUN_ROOT/usr/share/icons/hicolor/48x48/apps/$(desktop_value Icon).png" ]; }

check "the menu entry's Exec runs the installed $PACKAGE" exec_resolves_to_program
check "the menu entry's Icon is in the hicolor theme" icon_is_installed

# ---- started from the menu entry ---------------------------------------------------------

export XDG_RUNTIME_DIR=$TMP/runtime HOME=$TMP/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
xvfb_session_start 1920x1080 "$TMP" || abort "$XVFB_SESSION_TROUBLE"
XVFB_PID=$XVFB_SESSION_XVFB_PID
OPENBOX_PID=$XVFB_SESSION_WM_PID

PATH=$PATH_FOR_MENU "${EXEC_WORDS[@]}" >"$TMP/app.log" 2>&1 &
APP_PID=$!

visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
windows_shown() {
    kill -0 "$APP_PID" 2>/dev/null || abort "the program ended at start: $(tail -n 5 "$TMP/app.log")"
    PANEL=$(visible_window "Control Panel")
    OVERLAY=$(visible_window "$PACKAGE")
    [ -n "$PANEL" ] && [ -n "$OVERLAY" ]
}
check "the program's windows \"Control Panel\" and \"$PACKAGE\" appear" wait_until 20 windows_shown
[ -n "${PANEL:-}" ] || abort "no control panel to close"
check "the program brings its overlay to the front once both windows are shown" \
    wait_until 20 startup_settled "$OVERLAY"

# A dock groups the windows under the menu entry by their class.
window_class() { xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/.*", "\(.*\)"$/\1/p'; }
windows_match_menu_entry() {
    local want w
    want=$(desktop_value StartupWMClass)
    for w in "$PANEL" "$OVERLAY"; do
        [ "$(window_class "$w")" = "$want" ] || {
            echo "window $w has class '$(window_class "$w")', the menu entry says '$want'" >&2
            return 1
        }
    done
}
check "both windows carry the menu entry's StartupWMClass" windows_match_menu_entry

panel_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$PANEL" ]; }
xdotool windowactivate --sync "$PANEL" 2>/dev/null || true
check "the control panel can be made the active window" wait_until 20 panel_active
xdotool key --clearmodifiers alt+F4

program_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }
if wait_until 30 program_ended; then
    status=0
    wait "$APP_PID" || status=$?
    APP_PID=
    exits_cleanly() { [ "$status" -eq 0 ] || { tail -n 5 "$TMP/app.log" >&2; false; }; }
    check "closing the panel with Alt+F4 ends the program with status 0 (got $status)" exits_cleanly
else
    check "closing the panel with Alt+F4 ends the program" false
fi

# The installed program finds its installed module: the reading window opens beside the guide.
PATH=$PATH_FOR_MENU "${EXEC_WORDS[@]}" --focus-reading >"$TMP/reading.log" 2>&1 &
APP_PID=$!
reading_shown() {
    kill -0 "$APP_PID" 2>/dev/null || {
        echo "the program ended: $(tail -n 5 "$TMP/reading.log")" >&2
        return 2
    }
    [ -n "$(visible_window "Focus Reading")" ]
}
reading_window_opens() {
    local i rc
    for ((i = 0; i < 200; i++)); do
        rc=0
        reading_shown || rc=$?
        [ "$rc" -eq 0 ] && return 0
        [ "$rc" -eq 2 ] && return 1
        sleep 0.1
    done
    return 1
}
check "the installed $PACKAGE --focus-reading opens the \"Focus Reading\" window" reading_window_opens
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=

finish
