# Shared by the Alpaca tests: our Alpaca test server on a free loopback port, with the
# simulated optics as its helper. Sourced; the test passes sparvel-focus and the optics helper
# as its two arguments. A failure stops the test at once (abort, from
# tests/support/harness.sh).
# shellcheck shell=bash
set -u

export SPARVEL_FOCUS=$1 # the tests that source this run it
OPTICS=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/../support/harness.sh"
WORK=$(mktemp -d)

if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed"
    exit 77
fi

cleanup() {
    stop_server
    rm -rf "$WORK"
}
trap cleanup EXIT

source "$HERE/alpaca_control.sh"

# Changes the optics, the faults or the focuser's position: name=value&...
settings() { alpaca_settings "$1" || abort "settings $1"; }
start_server() { alpaca_start || abort "the Alpaca test server did not start"; }

# Seconds since the epoch, to the millisecond.
now() { date +%s.%N | cut -c1-14; }
elapsed_below() { awk -v a="$1" -v b="$2" -v limit="$3" 'BEGIN { exit !(b - a < limit) }'; }
