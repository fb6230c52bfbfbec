#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system as far as it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
"${BUILD_DIR:-build}/dist/trade/qbinfo"
# The system on one machine: the local host and the local download server start, the launcher
# signs a demo user on and the main program opens with running tickers. Pictures of the login
# window and of the main frame go to the folder given (default build/demo-pictures) and their
# paths are printed; without a display it runs offscreen and ends once they are taken. With a
# display the user drives it: sign on as "demo" with the password "demo1234".
exec "${BUILD_DIR:-build}/dist/trade/qbmain_demo" "${1:-${BUILD_DIR:-build}/demo-pictures}"
