#!/usr/bin/env bash
# Builds the tests of the message layer (platform/msg), the COM layer (platform/com) and the PC
# server and client (wex/) with ThreadSanitizer in a build directory of their own, and runs them.
# Exits non-zero when a test fails or a data race is reported, in the test or in any helper
# process it starts (the server, client children).
#
#   TSAN_BUILD_DIR  the build directory (default build-tsan)
#   TSAN_JOBS       parallel compile and test jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

BUILD_DIR=${TSAN_BUILD_DIR:-build-tsan}
JOBS=${TSAN_JOBS:-$(nproc)}
TESTS='^(pal_msg|pal_com|wex|Wex)[A-Za-z0-9_]*_test'

SAN_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_MODULE_LINKER_FLAGS="$SAN_FLAGS" \
    -DQB_BUILD_TESTS=ON -DQB_BUILD_BENCH=OFF

mapfile -t targets < <(cmake --build "$BUILD_DIR" --target help |
    sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p' | grep -E "${TESTS}\$" | sort -u)
if ((${#targets[@]} == 0)); then
    echo "tsan.sh: no test targets match ${TESTS}" >&2
    exit 1
fi
echo "tsan.sh: building ${targets[*]}"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

# Races inside Qt and other uninstrumented libraries are suppressed in scripts/tsan.supp; ours
# are not. A report fails the test that made it (exit code 66). Reports go to files, one per
# process, so that those of helper processes whose output nobody reads (a server started
# detached, with its streams on /dev/null) are seen too.
case $BUILD_DIR in
/*) REPORTS="$BUILD_DIR/tsan-reports" ;;
*) REPORTS="$PWD/$BUILD_DIR/tsan-reports" ;;
esac
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1:report_signal_unsafe=0:log_path=$REPORTS/report"

cd "$BUILD_DIR"
rc=0
ctest --output-on-failure -j "$JOBS" --timeout 600 -R "${TESTS}\\." "$@" || rc=$?
if compgen -G "$REPORTS/report.*" >/dev/null; then
    for f in "$REPORTS"/report.*; do
        echo "tsan.sh: ${f##*/}:"
        cat "$f"
    done
    echo "tsan.sh: ThreadSanitizer reported the above" >&2
    rc=1
fi
exit "$rc"
