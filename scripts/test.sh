#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
# Two more test processes than processors: the tests spend much of their time waiting on windows,
# children and timers, and a small machine otherwise sits a fifth idle.
ctest --output-on-failure -j "$(($(nproc) + 2))" --timeout 300 "$@"
