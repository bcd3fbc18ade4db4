#!/usr/bin/env bash
# What a start maps into the program: without arguments none of the focus reading's libraries
# (devices, capture, sound, network, FITS, nor its module), with --focus-reading the module
# and its libraries; and a copy of the program without its module says so in a line and
# opens no window.
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

READING_LIBRARIES=(libindiclient libindi libpipewire libQt6Multimedia libQt6Network libcfitsio
    libcurl libnova sparvel-focus-reading)

mapped_files() { awk 'NF >= 6 {print $6}' "/proc/$APP_PID/maps" | sort -u; }

# maps_library NAME: some mapped file's name starts with NAME. Counted rather than grep -q,
# which would end the pipe early.
maps_library() { [ "$(mapped_files | sed 's|.*/||' | grep -c "^$1")" -gt 0 ]; }

start_x 1920x1080
start_program
mapped_files >"$ARTIFACTS/default-maps.txt"
for library in "${READING_LIBRARIES[@]}"; do
    check "a default start maps no $library" eval '! maps_library "$library"'
done
stop_program

LOG=$E2E_TMP/readings.csv
start_focus_reading "$LOG"
mapped_files >"$ARTIFACTS/reading-maps.txt"
# Shows that the check above can see the libraries at all.
for library in sparvel-focus-reading libQt6Network libpipewire libcfitsio; do
    check "--focus-reading maps $library" maps_library "$library"
done
stop_program

# The executable alone, away from its module and from any installed one.
ALONE=$E2E_TMP/alone/bin
mkdir -p "$ALONE"
cp "$PROGRAM" "$ALONE/"
status=0
"$ALONE/$(basename "$PROGRAM")" --focus-reading >"$E2E_TMP/alone.out" 2>"$E2E_TMP/alone.err" ||
    status=$?
check "without its module, --focus-reading ends with status 2 (got $status)" [ "$status" -eq 2 ]
check "and says in one line that the focus reading is not installed" \
    eval '[ "$(wc -l <"$E2E_TMP/alone.err")" -eq 1 ] &&
        grep -q "^sparvel-mask-guide: the focus reading is not installed" "$E2E_TMP/alone.err"'
check "and opens no window" [ -z "$(find_client "Control Panel")" ]
finish
