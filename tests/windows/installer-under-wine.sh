#!/usr/bin/env bash
# The Windows installer under Wine, per user and per machine: a silent install (/S), the
# Start-menu shortcuts and what they start (the installed program, with --focus-reading for the
# second), sparvel-focus.exe run from the installed folder and, asked for with /PATH, that
# folder on the PATH; the version in Add/Remove Programs; then a silent uninstall that leaves
# no folder, shortcut, registry key or PATH entry behind.
#
# usage: bash installer-under-wine.sh SETUP.exe [sparvel-make-frame]
set -euo pipefail

SETUP=$(cd "$(dirname "${1:?usage: installer-under-wine.sh SETUP.exe [sparvel-make-frame]}")" && pwd)/$(basename "$1")
MAKE_FRAME=${2:-}
[ -f "$SETUP" ] || { echo "No installer at $SETUP" >&2; exit 2; }
command -v wine >/dev/null || { echo "wine is missing: apt-get install wine wine64" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-session.sh"

# The program is started from the target the shortcut names, found once it is installed.
LAUNCH_DIR=$(mktemp -d /tmp/wine-launch.XXXXXX)
wine_launcher "$LAUNCH_DIR" '$(cat '"$LAUNCH_DIR"'/target)'
export E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$SETUP")/wine-artifacts}
export E2E_START_SECONDS=${E2E_START_SECONDS:-60}
# shellcheck source=tests/e2e/common.sh
source "$here/../e2e/common.sh" "$LAUNCH_DIR/sparvel-mask-guide"
trap 'rc=$?; wine_stop; rm -rf "$LAUNCH_DIR"; (exit $rc); cleanup' EXIT

VERSION=${SPARVEL_VERSION:-$(sed -n 's/^project(SparvelMaskGuide VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")}
UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\SparvelMaskGuide'
APP_KEY='Software\Sparvel\Mask Guide'

# reg_value ROOT\KEY NAME: the value as `reg query` prints it, or nothing.
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
unix_path() { winepath -u "$1" 2>/dev/null; }
# The PATH of the environment the install mode changes.
environment_path() {
    if [ "$1" = AllUsers ]; then
        reg_value 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' Path
    else
        reg_value 'HKCU\Environment' Path
    fi
}
on_path() { tr ';' '\n' <<<"$1" | grep -qixF "$2"; }

start_x 1920x1080
wine_boot
SHORTCUT_TARGET=$(build_windows_tool shortcut-target -lole32 -luuid)
START_MENU_USER=$(unix_path "$(wine cmd /c echo '%APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
START_MENU_ALL=$(unix_path "$(wine cmd /c echo '%PROGRAMDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
if [ -n "$MAKE_FRAME" ]; then
    "$MAKE_FRAME" "$E2E_TMP/frame.png" width=300 height=300 crossingX=150 crossingY=150 \
        phiCentral=70 focusError=0.8 gain=1 readNoise=5 >/dev/null || abort "cannot make the test frame"
fi

for mode in CurrentUser AllUsers; do
    if [ "$mode" = AllUsers ]; then root=HKLM; menu=$START_MENU_ALL; else root=HKCU; menu=$START_MENU_USER; fi
    # --- install -----------------------------------------------------------------------------
    status=0
    wine "$SETUP" /S "/$mode" /PATH >"$E2E_TMP/setup-$mode.log" 2>&1 || status=$?
    check "$mode: the silent install ends with status 0 (got $status)" [ "$status" = 0 ]
    folder_win=$(reg_value "$root\\$UNINSTALL_KEY" InstallLocation)
    folder=$(unix_path "$folder_win")
    echo "     $E2E_NAME: $mode install folder: $folder_win"
    check "$mode: installed into a folder with the program, sparvel-focus.exe and the uninstaller" \
        eval '[ -n "$folder_win" ] && [ -f "$folder/sparvel-mask-guide.exe" ] && [ -f "$folder/sparvel-focus.exe" ] && [ -f "$folder/uninstall.exe" ]'
    case $mode in
    AllUsers) check "$mode: the folder is under Program Files" eval '[[ $folder_win == *"Program Files\\Sparvel Mask Guide" ]]' ;;
    *) check "$mode: the folder is the user's own programs folder" eval '[[ $folder_win == *"AppData\\Local\\Programs\\Sparvel Mask Guide" ]]' ;;
    esac
    check "$mode: Add/Remove Programs lists 'Sparvel Mask Guide' version $VERSION" \
        eval '[ "$(reg_value "$root\\$UNINSTALL_KEY" DisplayName)" = "Sparvel Mask Guide" ] &&
              [ "$(reg_value "$root\\$UNINSTALL_KEY" DisplayVersion)" = "$VERSION" ]'
    check "$mode: the install folder is on the PATH" on_path "$(environment_path $mode)" "$folder_win"

    # read_shortcut LNK: what the shell says the shortcut starts, into `shortcut`; true once it
    # names a target.
    read_shortcut() {
        mapfile -t shortcut < <(wine "$SHORTCUT_TARGET" "$(win_path "$1")" 2>>"$E2E_TMP/shortcut.log" | tr -d '\r')
        [ -n "${shortcut[0]:-}" ]
    }
    # --- the shortcuts and what they start ----------------------------------------------------
    for entry in "Sparvel Mask Guide" "Sparvel Mask Guide with focus reading"; do
        lnk="$menu/$entry.lnk"
        if [ ! -f "$lnk" ]; then
            fail "$mode: no Start-menu entry '$entry' in $menu"
            continue
        fi
        # Once in many runs the shell read the shortcut as nothing (its reasons kept in the log);
        # the shortcut is read again until it gives a target, for at most 20 s.
        shortcut=()
        wait_until 20 read_shortcut "$lnk" || true
        target=${shortcut[0]:-}
        arguments=${shortcut[1]:-}
        want_arguments=
        [[ $entry == *"focus reading" ]] && want_arguments=--focus-reading
        check "$mode: '$entry' starts $target with '$arguments'" \
            eval '[ "${target,,}" = "${folder_win,,}\\sparvel-mask-guide.exe" ] && [ "$arguments" = "$want_arguments" ]'
        [ -n "$target" ] || continue
        echo "$target" >"$LAUNCH_DIR/target"
        echo "$arguments" >"$LAUNCH_DIR/arguments"
        start_program
        pass "$mode: '$entry' shows the guide and the panel"
        if [ -n "$arguments" ]; then
            check "$mode: '$entry' opens Focus Reading" \
                wait_until 30 eval '[ -n "$(find_client "Focus Reading")" ]'
        fi
        save_shot "$mode-${entry// /-}" >/dev/null
        wmctrl -i -c "$PANEL"
        wait_exit 20
        check "$mode: closing its panel ends it with status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]
        stop_program
    done

    # --- sparvel-focus.exe from the installed folder ------------------------------------------
    if [ -n "$MAKE_FRAME" ]; then
        out=$(wine "$folder/sparvel-focus.exe" --json "$(win_path "$E2E_TMP/frame.png")" 2>/dev/null | tr -d '\r') || true
        e=$(sed -n 's/.*"focus_error_px":\([-0-9.e]*\).*/\1/p' <<<"$out")
        check "$mode: the installed sparvel-focus.exe reads the frame: ${e:-nothing} px, truth 0.8" \
            eval '[ -n "$e" ] && awk -v e="$e" "BEGIN { exit !(e > 0.75 && e < 0.85) }"'
    fi

    # --- uninstall ------------------------------------------------------------------------------
    quiet=$(reg_value "$root\\$UNINSTALL_KEY" QuietUninstallString)
    check "$mode: Add/Remove Programs has a silent uninstall command ($quiet)" \
        eval '[[ $quiet == *"uninstall.exe\" /$mode /S" ]]'
    # The uninstaller copies itself to the temporary folder and returns at once; the copy
    # removes the folder.
    wine "$folder/uninstall.exe" "/$mode" /S >"$E2E_TMP/uninstall-$mode.log" 2>&1 || true
    check "$mode: the uninstall removes the install folder" wait_until 60 eval '[ ! -e "$folder" ]'
    # The copy goes on after the folder is gone (its shortcuts and registry keys come later):
    # each is waited for, within the same bound.
    check "$mode: no Start-menu entry is left" wait_until 60 \
        eval '[ ! -e "$menu/Sparvel Mask Guide.lnk" ] && [ ! -e "$menu/Sparvel Mask Guide with focus reading.lnk" ]'
    check "$mode: no Add/Remove Programs entry is left" wait_until 60 \
        eval '! reg_key_exists "$root\\$UNINSTALL_KEY"'
    check "$mode: no registry key of the program is left" wait_until 60 \
        eval '! reg_key_exists "$root\\Software\\Sparvel"'
    check "$mode: the folder is off the PATH again" wait_until 60 \
        eval '! on_path "$(environment_path $mode)" "$folder_win"'
done

echo "n/a  $E2E_NAME: the installer's pages and the elevation prompt for a per-machine install — silent installs only under Wine, where the user is an administrator"
finish
