#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system as far as it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
"${BUILD_DIR:-build}/dist/trade/qbinfo"
# The system on one machine: the local host and the local download server start, the launcher
# signs the demo user on and the main program opens with its start page and running tickers; the
# demo then opens from the screen menu the financial chart (whose click picks the symbol), the
# current-price tab screen, the order status, the composite screen and the order screen, enters a
# buy order there through the order confirmation with a PIN, and follows it in the unmatched and,
# once the host has filled it, the matched orders. A picture of each step goes
# to the folder given (default build/demo-pictures) and its path is printed. Without a display it
# runs offscreen and ends once the pictures are taken; with one it walks the same road in front of
# the user and leaves the program running (the user is "demo", the password "demo1234", the PIN
# "123456"); the tickers go on and the host answers orders, changes and cancels for as long as it
# runs. The main program's log stays beside the pictures (qbmain.log).
exec "${BUILD_DIR:-build}/dist/trade/qbmain_demo" "${1:-${BUILD_DIR:-build}/demo-pictures}"
