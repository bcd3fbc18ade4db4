#!/bin/bash
# Runs the reading window's Alpaca source test (the third argument) against our Alpaca test
# server on a free loopback port; SPARVEL_ALPACA_PORT tells the test where.
#   alpaca_source.sh sparvel-focus sparvel-alpaca-optics tst_AlpacaSource [TEST ARGUMENTS...]
source "$(dirname "$0")/../alpaca/alpaca_server.sh"
TEST=$3
shift 3
start_server
SPARVEL_ALPACA_PORT=$PORT "$TEST" "$@" || abort "tst_AlpacaSource failed"
echo "PASS"
