#!/bin/bash
# sparvel-focus --serve against the real indiserver and the mask simulator, asked by curl: the
# latest reading and the stream follow the frames; bad requests get a 4xx and never stop the
# reading; many idle and slow connections do not keep a normal request from its answer.
source "$(dirname "$0")/serving.sh"
start_server

focuser_to 48500 # e = -3 px
SERVE_OPTIONS=(--tolerance 2.5) # the served readings carry the verdict
start_serving
grep -q "serving the readings at http://127.0.0.1:$HTTP/" "$WORK/focus.err" ||
    abort "the address is announced: $(cat "$WORK/focus.err")"
grep -qi network "$WORK/focus.err" && abort "loopback is not the network: $(cat "$WORK/focus.err")"

# Before any frame: 200 and no number.
[ "$(status_of /api/v1/reading)" = 200 ] || abort "reading before a frame: $(cat "$WORK/body")"
grep -q '"sequence":0' "$WORK/body" || abort "sequence 0 before a frame: $(cat "$WORK/body")"
grep -q '"focus_error_px":null' "$WORK/body" || abort "no number before a frame: $(cat "$WORK/body")"

curl -sN --max-time 60 "http://127.0.0.1:$HTTP/api/v1/readings" >"$WORK/stream" &
STREAM_PID=$!
wait_until 30 grep -q '^data: ' "$WORK/stream" || abort "the stream sent nothing at connection"
expose_and_wait 1
focuser_to 51000 # e = +2 px
expose_and_wait 2

# The latest reading: the second frame's JSON line with its sequence and time.
[ "$(status_of /api/v1/reading)" = 200 ] || abort "reading: $(cat "$WORK/body")"
reading=$(cat "$WORK/body")
line=$(grep '"frame":2' "$WORK/focus.out")
for field in '"sequence":2' '"status":"ok"' '"frame":2' '"tolerance_px":2.5' '"verdict":"in_focus"'; do
    grep -q "$field" <<<"$reading" || abort "$field wanted in $reading"
done
grep -qE '"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?Z"' <<<"$reading" ||
    abort "time in UTC ISO 8601: $reading"
error_of() { sed -E 's/.*"focus_error_px":([-0-9.e]+).*/\1/' <<<"$1"; }
[ "$(error_of "$reading")" = "$(error_of "$line")" ] || abort "served $reading, printed $line"
awk -v e="$(error_of "$reading")" 'BEGIN { exit !(e > 1.8 && e < 2.2) }' ||
    abort "e should be +2 px: $reading"
curl -sg --max-time 5 "http://[::1]:$HTTP/api/v1/reading" | grep -q '"sequence":2' ||
    echo "note: ::1 not answering (no IPv6 loopback here)"

# The stream: the state at connection, then one event per reading, in order.
wait_until 30 grep -q '"sequence":2' "$WORK/stream" || abort "reading 2 is not in the stream: $(cat "$WORK/stream")"
kill "$STREAM_PID" 2>/dev/null
wait "$STREAM_PID" 2>/dev/null
STREAM_PID=
sequences=$(grep '^data: ' "$WORK/stream" | sed -E 's/.*"sequence":([0-9]+).*/\1/' | tr '\n' ' ')
[ "$sequences" = "0 1 2 " ] || abort "stream sequences 0 1 2 wanted, got '$sequences': $(cat "$WORK/stream")"
grep '^data: ' "$WORK/stream" | grep '"sequence":1' | grep -q '"status":"ok"' ||
    abort "the stream carries the readings: $(cat "$WORK/stream")"

# The page: HTML, built in, nothing from outside.
[ "$(status_of /)" = 200 ] || abort "the page: $(cat "$WORK/body")"
grep -qi '<html\|<!doctype html' "$WORK/body" || abort "the page is HTML"
grep -qiE '(src|href)=["'\'']?(https?:)?//' "$WORK/body" && abort "the page loads from outside"
headers=$(curl -sI --max-time 5 "http://127.0.0.1:$HTTP/")
grep -qi '^content-security-policy:' <<<"$headers" || abort "the page has a CSP: $headers"

# Bad input: a 4xx, never a file from the disk.
check() { # expected status, path, curl arguments...
    local want=$1 path=$2 got
    shift 2
    got=$(status_of "$path" "$@")
    [ "$got" = "$want" ] || abort "$* $path: $want wanted, got $got: $(head -c 300 "$WORK/body")"
}
check 405 /api/v1/reading -X POST -d 'x=1'
check 405 /api/v1/reading -X PUT
check 405 /api/v1/readings -X DELETE
check 405 / -X OPTIONS
[ "$(curl -s -o /dev/null -w '%{http_code}' -I --max-time 5 "http://127.0.0.1:$HTTP/api/v1/reading")" = 200 ] ||
    abort "HEAD is allowed"
# A stream cannot be cut into byte ranges; the library would label it multipart.
check 416 /api/v1/readings -H 'Range: bytes=0-10,20-30'
check 404 /nothing
check 404 /api/v1/readingx
check 404 /index.html
# Without --field the source reads no fields: no map, and no picture of one.
check 404 /api/v1/field
check 404 /api/v1/field.png
check 405 /api/v1/field -X POST -d x=1
check 404 /../../../../etc/passwd --path-as-is
check 404 /%2e%2e/%2e%2e/etc/passwd --path-as-is
grep -q 'root:' "$WORK/body" && abort "a file from the disk was served"
check 403 /api/v1/reading -H 'Host: attacker.example'
check 403 / -H 'Host: localhost.attacker.example:80'
check 200 /api/v1/reading -H "Host: localhost:$HTTP"
long=$(head -c 20000 /dev/zero | tr '\0' a)
got=$(status_of "/$long")
case $got in 4??) ;; *) abort "an oversize request line got $got" ;; esac
got=$(status_of /api/v1/reading -H "X-Long: $long")
case $got in 4??) ;; *) abort "an oversize header got $got" ;; esac
got=$(status_of /api/v1/reading -X POST --data-binary @<(head -c 2000000 /dev/zero))
case $got in 4??) ;; *) abort "a large body got $got" ;; esac
# Not HTTP at all.
exec {raw}<>"/dev/tcp/127.0.0.1/$HTTP"
printf 'BREW /pot HTCPCP/1.0\r\n\r\n' >&$raw
reply=$(timeout 10 head -1 <&$raw)
exec {raw}>&-
[[ $reply == "HTTP/1.1 4"* ]] || abort "garbage got '$reply'"

# 300 idle connections and 40 slow ones halfway through a request, while a normal request
# is asked: it must be answered (a fixed pool of threads would hold it behind them).
idle=()
for _ in $(seq 300); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$HTTP" || abort "could not open an idle connection"
    idle+=("$fd")
done
for _ in $(seq 40); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$HTTP" || abort "could not open a slow connection"
    printf 'GET /api/v1/reading HTTP/1.1\r\nHost: local' >&$fd
    idle+=("$fd")
done
check 200 /api/v1/reading
grep -q '"sequence":2' "$WORK/body" || abort "the reading under load: $(cat "$WORK/body")"
for fd in "${idle[@]}"; do exec {fd}>&-; done

# The reading went on through all of it.
kill -0 "$FOCUS_PID" 2>/dev/null || abort "sparvel-focus ended: $(cat "$WORK/focus.err")"
expose_and_wait 3
check 200 /api/v1/reading
grep -q '"sequence":3' "$WORK/body" || abort "reading 3 after the abuse: $(cat "$WORK/body")"

# A second server on the same port: refused in a line, status 2.
"$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --listen --serve "$HTTP" \
    >/dev/null 2>"$WORK/taken.err"
status=$?
[ "$status" = 2 ] || abort "a taken port gave status $status"
grep -q "cannot listen on 127.0.0.1:$HTTP" "$WORK/taken.err" || abort "$(cat "$WORK/taken.err")"

# Ctrl-C ends it cleanly, even with a stream open.
curl -sN --max-time 30 "http://127.0.0.1:$HTTP/api/v1/readings" >/dev/null &
STREAM_PID=$!
sleep 0.5
kill -INT "$FOCUS_PID"
wait "$FOCUS_PID"
status=$?
FOCUS_PID=
[ "$status" = 0 ] || abort "Ctrl-C gave status $status: $(cat "$WORK/focus.err")"

# Bad --serve values and --serve without a camera: one line, status 2.
for bad in 0 65536 host.example:80 '::1:80' ''; do
    "$SPARVEL_FOCUS" --indi "localhost:$PORT" --camera "$CAMERA" --listen --serve "$bad" \
        >/dev/null 2>"$WORK/bad.err"
    status=$?
    [ "$status" = 2 ] || abort "--serve '$bad' gave status $status"
    grep -q -- '--serve' "$WORK/bad.err" || abort "--serve '$bad': $(cat "$WORK/bad.err")"
done
"$SPARVEL_FOCUS" --serve 8080 some.fits >/dev/null 2>"$WORK/bad.err"
[ $? = 2 ] && grep -q 'needs a camera' "$WORK/bad.err" || abort "--serve without a camera: $(cat "$WORK/bad.err")"
echo PASS
