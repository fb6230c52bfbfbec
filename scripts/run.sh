#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system as far as it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
"${BUILD_DIR:-build}/dist/trade/qbinfo"
# The request road against a local host: a request and a live subscription. The arguments go
# to it: [--count N] [--seconds S] [--fixtures DIR].
exec "${BUILD_DIR:-build}/dist/trade/qbdemo" "$@"
