# shellcheck shell=bash
# Shared by the Wine checks that come after under-wine.sh: a launcher named like the program
# (so that tests/e2e/common.sh starts "the program" as a command), a fresh quiet Wine prefix
# in the check's own temporary folder, and Wine's server stopped at the end.
#
#   wine_launcher DIR EXE        writes DIR/sparvel-mask-guide, which runs EXE under Wine with
#                                the arguments it is given (and those in DIR/arguments)
#   wine_boot                    after start_x: the prefix, with Arial mapped to Liberation Sans
#   wine_stop                    for the EXIT trap, before common.sh's cleanup
#   build_windows_tool NAME LIBS compiles tests/windows/NAME.c with MinGW; prints the .exe

wine_launcher() {
    local dir=$1 exe=$2
    mkdir -p "$dir"
    cat >"$dir/sparvel-mask-guide" <<LAUNCHER
#!/bin/sh
unset QT_QPA_PLATFORM
# Qt writes its messages to stderr, where the check reads them, not to the debugger. Wine keeps
# the host's QT_ variables from Windows programs; WINEQT_ ones reach them as QT_.
export WINEQT_FORCE_STDERR_LOGGING=1
extra=
[ -f "$dir/arguments" ] && extra=\$(cat "$dir/arguments")
exec wine "$exe" \$extra "\$@"
LAUNCHER
    chmod +x "$dir/sparvel-mask-guide"
}

wine_boot() {
    export WINEPREFIX=$E2E_TMP/wine
    export WINEARCH=win64 WINEDEBUG=-all
    # Without the .NET and HTML engines it would offer to download.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    local started
    started=$(date +%s)
    wineboot -i >"$E2E_TMP/wineboot.log" 2>&1 ||
        abort "could not set up a Wine prefix: $(tail -n3 "$E2E_TMP/wineboot.log")"
    # Wine has no Arial, the panel's font; its stand-in would be wider and clip the labels.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
    wineserver -w
    # Kept running, so that each start of a program does not start Wine afresh.
    wineserver -p
    echo "     $E2E_NAME: $(wine --version 2>/dev/null) prefix ready in $(($(date +%s) - started)) s"
}

wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}

build_windows_tool() {
    local name=$1
    shift
    x86_64-w64-mingw32-gcc -O2 -o "$E2E_TMP/$name.exe" "$(dirname "${BASH_SOURCE[0]}")/$name.c" "$@" ||
        abort "could not build $name.exe (x86_64-w64-mingw32-gcc, from scripts/build-windows)"
    echo "$E2E_TMP/$name.exe"
}

# win_path UNIX-PATH: the same file as a Windows program names it.
win_path() { winepath -w "$1" 2>/dev/null; }
