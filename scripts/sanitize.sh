#!/usr/bin/env bash
# Builds the tests of platform/, wex/ and tools/hostsim (and only what they need) with
# AddressSanitizer and UndefinedBehaviorSanitizer in a build directory of their own, and runs
# them. Exits non-zero when a test fails or a sanitizer reports an error, a leak or undefined
# behaviour, in the test itself or in any helper process it starts.
#
#   SANITIZE_BUILD_DIR  the build directory (default build-asan)
#   SANITIZE_JOBS       parallel compile and test jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
JOBS=${SANITIZE_JOBS:-$(nproc)}
# The tests that run here, by target and ctest name: every test target of those folders.
TESTS='^(pal_|wex|Wex|hostsim)[A-Za-z0-9_]*_test'

# Debug keeps the asserts and Qt's own checks on; -O1 keeps the instrumented tests fast enough.
SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_MODULE_LINKER_FLAGS="$SAN_FLAGS" \
    -DQB_BUILD_TESTS=ON -DQB_BUILD_BENCH=OFF

# Only the test programs; their libraries and helper programs come along as dependencies.
mapfile -t targets < <(cmake --build "$BUILD_DIR" --target help |
    sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p' | grep -E "${TESTS}\$" | sort -u)
if ((${#targets[@]} == 0)); then
    echo "sanitize.sh: no test targets match ${TESTS}" >&2
    exit 1
fi
echo "sanitize.sh: building ${targets[*]}"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

# Leaks inside outside libraries are suppressed in scripts/lsan.supp; ours are not.
SUPP="$PWD/scripts/lsan.supp"
# Reports go to files, one per process: a server that a test starts through activation runs
# detached with its standard streams on /dev/null, so its reports would otherwise be lost.
LOGS="$PWD/$BUILD_DIR/sanitizer-logs"
rm -rf "$LOGS"
mkdir -p "$LOGS"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:print_summary=1:log_path=$LOGS/asan"
export LSAN_OPTIONS="suppressions=$SUPP:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$LOGS/ubsan"

cd "$BUILD_DIR"
status=0
ctest --output-on-failure -j "$JOBS" --timeout 300 -R "${TESTS}\\." "$@" || status=$?

# Detached servers may still be finishing when the last test ends: wait (up to 30 s) until no
# program of this build directory runs any more.
for _ in $(seq 60); do
    running=0
    for exe in /proc/[0-9]*/exe; do
        target=$(readlink "$exe" 2>/dev/null) || continue
        if [[ $target == "$PWD"/* ]]; then
            running=1
            break
        fi
    done
    ((running)) || break
    sleep 0.5
done
shopt -s nullglob
reports=("$LOGS"/*)
if ((${#reports[@]})); then
    for r in "${reports[@]}"; do
        echo "==== sanitizer report $r"
        cat "$r"
    done
    echo "sanitize.sh: ${#reports[@]} sanitizer report(s) in $LOGS" >&2
    ((status)) || status=1
fi
exit "$status"
