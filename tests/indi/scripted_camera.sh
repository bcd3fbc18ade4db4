#!/bin/bash
# A camera driver for the tests that sends as its frame whatever the test leaves for it, for
# frames no real camera sends: the base64 in $SPARVEL_SCRIPTED_FRAME, in the format named in
# $SPARVEL_SCRIPTED_FRAME.format, once $SPARVEL_SCRIPTED_FRAME.ready appears (then removed), as
# the property named in $SPARVEL_SCRIPTED_FRAME.property if there is one (none it defined).
# It answers every getProperties with its one property, as a driver must for new clients.
DEVICE="Scripted Camera"
FRAME=${SPARVEL_SCRIPTED_FRAME:?}

define() {
    printf '<defBLOBVector device="%s" name="CCD1" label="Image" group="Image" state="Idle" perm="ro" timeout="60"><defBLOB name="CCD1" label="Image"/></defBLOBVector>\n' "$DEVICE"
}

# One loop reads and writes, so that a definition never lands inside a frame.
define
while :; do
    if read -r -t 0.1 line; then
        [[ $line == *getProperties* ]] && define
    elif [ $? -le 128 ]; then
        exit 0 # the server has gone
    fi
    if [ -e "$FRAME.ready" ]; then
        data=$(cat "$FRAME")
        name=$(cat "$FRAME.property" 2>/dev/null || echo CCD1)
        printf '<setBLOBVector device="%s" name="%s" state="Ok"><oneBLOB name="%s" size="%d" format="%s">%s</oneBLOB></setBLOBVector>\n' \
            "$DEVICE" "$name" "$name" "$((${#data} * 3 / 4))" "$(cat "$FRAME.format")" "$data"
        rm -f "$FRAME.ready" "$FRAME.property"
    fi
done
