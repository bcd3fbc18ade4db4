#!/bin/bash
# Runs the device layer's QtTest (the third argument) against a server of its own.
source "$(dirname "$0")/indi_server.sh"
start_server
setprop "$FOCUSER.CONNECTION.CONNECT=On"
setprop "$FOCUSER.FOCUS_MAX.FOCUS_MAX_VALUE=60000"
[ "$(getprop "$FOCUSER.FOCUS_MAX.FOCUS_MAX_VALUE")" = 60000 ] || abort "FOCUS_MAX not set"
SPARVEL_INDI_PORT=$PORT QT_QPA_PLATFORM=offscreen "$3" || abort "tst_IndiDevices failed"
echo "PASS"
