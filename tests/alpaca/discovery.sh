#!/bin/bash
# Discovery, asked of loopback only (never a broadcast from a test): the test server answers
# the datagram with its port, and its devices are listed as a table or JSON lines. An address
# where nobody answers gives status 1; a bad address status 2.
source "$(dirname "$0")/alpaca_server.sh"
start_server

out=$("$SPARVEL_FOCUS" --alpaca-discover "127.0.0.1:$DISCOVERY_PORT") ||
    abort "table: status $?: $out"
echo "$out"
head -1 <<<"$out" | grep -q '^SERVER *TYPE *NUMBER *NAME' || abort "table header: $out"
grep -q "^127.0.0.1:$PORT *Camera *0 *Sparvel Test Camera$" <<<"$out" || abort "camera 0: $out"
grep -q "^127.0.0.1:$PORT *Focuser *0 *Sparvel Test Focuser$" <<<"$out" || abort "focuser: $out"
[ "$(wc -l <<<"$out")" = 5 ] || abort "four devices wanted: $out"

out=$("$SPARVEL_FOCUS" --alpaca-discover "127.0.0.1:$DISCOVERY_PORT" --json) ||
    abort "json: status $?: $out"
grep -qx "{\"name\":\"Sparvel Test Colour Camera\",\"number\":1,\"server\":\"127.0.0.1:$PORT\",\"type\":\"Camera\",\"unique_id\":\"sparvel-camera-1\"}" <<<"$out" ||
    abort "json: $out"

# What discovery found is what --alpaca takes.
server=$(sed -n 's/.*"server":"\([^"]*\)".*/\1/p' <<<"$out" | head -1)
"$SPARVEL_FOCUS" --alpaca "$server" --camera 0 --exposure 0.1 >/dev/null ||
    abort "the server found does not give frames"

nobody=$(free_port)
start=$(now)
"$SPARVEL_FOCUS" --alpaca-discover "127.0.0.1:$nobody" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 1 ] || abort "nobody: status $status: $(cat "$WORK/err")"
grep -qx "sparvel-focus: no Alpaca server answered at 127.0.0.1:$nobody" "$WORK/err" ||
    abort "nobody: $(cat "$WORK/err")"
elapsed_below "$start" "$(now)" 5 || abort "nobody: the wait was not bounded"

"$SPARVEL_FOCUS" --alpaca-discover "not an address" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 2 ] || abort "bad address: status $status"
grep -q "wants an IP address" "$WORK/err" || abort "bad address: $(cat "$WORK/err")"
echo "PASS"
