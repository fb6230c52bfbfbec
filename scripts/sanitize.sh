#!/usr/bin/env bash
# Builds tests (and what they need) with a sanitizer in a build directory of its own, and runs
# them. Exits non-zero when a test fails or the sanitizer reports anything, in the test itself or
# in any helper process it starts (a server started detached included).
#
#   scripts/sanitize.sh [address|thread] [ctest arguments...]
#     address (default): AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan, over the
#                        tests of platform/, wex/, tools/hostsim, the script runtime and
#                        the foundation libraries; with SANITIZE_ALL=1 over every test of the
#                        tree (everything else of the tree is built with them then);
#     thread:            ThreadSanitizer over the parts that run on more than one thread: the
#                        message layer (platform/msg), the COM layer (platform/com), wex/, the
#                        core's timer queue and named objects and zelManage's timers, in
#                        build-tsan; with SANITIZE_ALL=1 also the screen libraries' timers and
#                        loaders (the view host's cells, the order detail popup).
#   SANITIZE_ALL        1: the whole sets above; 0 (default): the bounded ones; auto: the whole
#                       sets on a machine of 8 or more processors (where they end in CI's time),
#                       else the bounded ones (CI)
#   SANITIZE_STEP       build: configure and build only (CI builds in the background while other
#                       stages run); test: run the tests of a tree built so (the build is
#                       brought up to date first, and the reports of the build's own runs, the
#                       listings of the test cases, are kept); all (default): both
#   SANITIZE_BUILD_DIR  the build directory (default by kind, above)
#   SANITIZE_JOBS       parallel compile and test jobs (default: the number of processors)
#   SANITIZE_TEST_JOBS  parallel test jobs (default: SANITIZE_JOBS, two more for the bounded sets)
#   QB_CMAKE_ARGS       further arguments for configuring (CI: -DQB_WERROR=ON and the linker)
set -euo pipefail
cd "$(dirname "$0")/.."

KIND=address
STEP=${SANITIZE_STEP:-all}
case $STEP in
build | test | all) ;;
*)
    echo "sanitize.sh: SANITIZE_STEP must be build, test or all, not $STEP" >&2
    exit 2
    ;;
esac
if [[ ${1:-} == address || ${1:-} == thread ]]; then
    KIND=$1
    shift
fi

scripts/setup.sh

# The whole sets or the bounded ones, and why.
ALL=${SANITIZE_ALL:-0}
case $ALL in
auto)
    if (($(nproc) >= 8)); then
        ALL=1
        WHY="SANITIZE_ALL=auto: $(nproc) processors, 8 or more"
    else
        ALL=0
        WHY="SANITIZE_ALL=auto: $(nproc) processors, fewer than 8"
    fi
    ;;
1) WHY="SANITIZE_ALL=1" ;;
*)
    ALL=0
    WHY="SANITIZE_ALL is not 1"
    ;;
esac

JOBS=${SANITIZE_JOBS:-$(nproc)}
# The bounded sets run two more test processes than processors, as scripts/test.sh does (their
# tests wait on children and timers much of the time); the whole sets keep one per processor, for
# the desktop walks under the sanitizer need a processor each.
if ((ALL)); then
    TEST_JOBS=${SANITIZE_TEST_JOBS:-$JOBS}
else
    TEST_JOBS=${SANITIZE_TEST_JOBS:-$((JOBS + 2))}
fi
if [[ $KIND == thread ]]; then
    BUILD_DIR=${SANITIZE_BUILD_DIR:-build-tsan}
    # Test programs to build, and the test cases of them to run.
    # SANITIZE_ALL=1 adds the screen libraries' timers and loaders (the view host's cells, the
    # order detail popup), which build most of the tree once more.
    TARGETS='^((pal_msg|pal_com|wex|Wex)[A-Za-z0-9_]*_test|pal_core_ipc_test|zelManage_internal_test)$'
    TESTS='^((pal_msg|pal_com|wex|Wex)[A-Za-z0-9_]*_test|pal_core_ipc_test)\.|^zelManage_internal_test\.TimerTest\.'
    if ((ALL)); then
        TARGETS="${TARGETS%)\$}|zeltab_tests|zeltab_orders_detail_road_test)\$"
        TESTS="$TESTS|^zeltab_tests\.HostCells\.|^zeltab_orders_detail_road_test\."
    fi
    SAN_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
    DEBUG_FLAGS="-O1 -g1"
    TIMEOUT=600
else
    BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
    # SANITIZE_ALL=1: every test of the tree (and everything else of it). Otherwise the platform
    # layer, wex/, the loopback host, the script runtime (engine entry, modules, screens, the
    # engine layer) and the foundation libraries.
    if ((ALL)); then
        TARGETS=''
        TESTS=''
    else
        TARGETS='^((pal_|wex|Wex|hostsim)[A-Za-z0-9_]*_test|zelcontrol_script_test|zelcontrol_script_screens_test|(vdprte|zelutil|zelcore|zelLang|zelManage|vdsysmng)[A-Za-z0-9_]*_tests?)$'
        TESTS='^((pal_|wex|Wex|hostsim)[A-Za-z0-9_]*_test|zelcontrol_script_test|zelcontrol_script_screens_test|(vdprte|zelutil|zelcore|zelLang|zelManage|vdsysmng)[A-Za-z0-9_]*_tests?)\.'
    fi
    SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # The bounded set is built on a small machine, where its build takes most of the stage's
    # time: unoptimised it compiles in about 60 % of the time, and its tests, which mostly wait on
    # children and timers, take little longer. The whole set's desktop walks need -O1's speed.
    if ((ALL)); then
        DEBUG_FLAGS="-O1 -g1"
    else
        DEBUG_FLAGS="-O0 -g1"
    fi
    # The desktop walks of the whole set take five minutes and more on a busy machine.
    TIMEOUT=600
fi

if ((ALL)); then
    echo "sanitize.sh ($KIND): the whole set ($WHY)"
else
    echo "sanitize.sh ($KIND): the bounded set ($WHY): the tests matching ${TESTS}"
fi

# Reports go to files, one per process: a server that a test starts through activation runs
# detached with its standard streams on /dev/null, so its reports would otherwise be lost. The
# options hold from the build on: a test program lists its cases right after its link.
case $BUILD_DIR in
/*) LOGS="$BUILD_DIR/sanitizer-logs" ;;
*) LOGS="$PWD/$BUILD_DIR/sanitizer-logs" ;;
esac
[[ $STEP == test ]] || rm -rf "$LOGS"
mkdir -p "$LOGS"
if [[ $KIND == thread ]]; then
    # Races inside Qt and other uninstrumented libraries are suppressed in scripts/tsan.supp;
    # ours are not.
    export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1:report_signal_unsafe=0:log_exe_name=1:log_path=$LOGS/tsan"
else
    # Leaks and interceptor reports inside outside libraries are suppressed in scripts/lsan.supp
    # and scripts/asan.supp; ours are not.
    export ASAN_OPTIONS="suppressions=$PWD/scripts/asan.supp:detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:print_summary=1:log_exe_name=1:log_path=$LOGS/asan"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$LOGS/ubsan"
fi

# A report names file and line only with line tables: CI's -DQB_DEBUG_INFO=OFF (in QB_CMAKE_ARGS)
# would take the -g1 out of the flags above, so the AddressSanitizer tree, whose reports the
# monkey's runs (scripts/monkey.py) are read from, keeps it.
LINE_TABLES=""
[[ $KIND == address ]] && LINE_TABLES="-DQB_DEBUG_INFO=ON"

# Debug keeps the asserts and Qt's own checks on; -O1 keeps the instrumented code fast enough
# where the tests need the speed (above); line tables (-g1) are all the reports need, at little
# more than half the compile time of -g; the tests' own code is compiled at -O0 (the project's
# default).
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="$DEBUG_FLAGS" -DCMAKE_CXX_FLAGS_DEBUG="$DEBUG_FLAGS" \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_MODULE_LINKER_FLAGS="$SAN_FLAGS" \
    -DQB_BUILD_TESTS=ON -DQB_BUILD_BENCH="$([[ $KIND == address ]] && echo ON || echo OFF)" \
    -DQB_TEST_TIMEOUT="$TIMEOUT" ${QB_CMAKE_ARGS:-} $LINE_TABLES

if [[ -z $TARGETS ]]; then
    echo "sanitize.sh ($KIND): building everything"
    cmake --build "$BUILD_DIR" -j "$JOBS"
else
    # Only these test programs; their libraries and helper programs come along as dependencies.
    mapfile -t targets < <(cmake --build "$BUILD_DIR" --target help |
        sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p' | grep -E "${TARGETS}" | sort -u)
    if ((${#targets[@]} == 0)); then
        echo "sanitize.sh: no test targets match ${TARGETS}" >&2
        exit 1
    fi
    echo "sanitize.sh ($KIND): building ${targets[*]}"
    cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"
fi

if [[ $STEP == build ]]; then
    echo "sanitize.sh ($KIND): built; SANITIZE_STEP=test runs the tests"
    exit 0
fi

cd "$BUILD_DIR"
status=0
select=()
[[ -n $TESTS ]] && select=(-R "$TESTS")
ctest --output-on-failure -j "$TEST_JOBS" --timeout "$TIMEOUT" "${select[@]}" "$@" || status=$?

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
# A process ended by a kill while the leak check of its exit runs (a test that waited its time for
# a server to leave, then ended it) leaves only the checker's note that it could not stop that
# process's threads: the check was cut short and found nothing. Such a log is told, not counted.
for r in "$LOGS"/*; do
    if [[ -s $r ]] && ! grep -qvE '^==[^=]+==[0-9]+==Unable to get registers from thread [0-9]+\.$' "$r"; then
        echo "sanitize.sh ($KIND): $(basename "$r"): the process was ended during its leak check:"
        cat "$r"
        rm -f "$r"
    fi
done
# Qt 6.4's D-Bus connection manager, a thread that every Qt program on X starts for its
# accessibility bridge, now and then leaves its thread data and the names of its connection
# unfreed at the process's end (a known Qt shutdown leak; seen only on a busy machine). The stacks
# stop inside Qt, which is built without frame pointers, and name no function: no suppression can
# reach them. A leak report whose every allocation lies wholly inside Qt's core and D-Bus libraries
# (no frame of ours, of Qt's other libraries or of any other library) is that leak: told, not
# counted. A leak whose stack reaches any other code still counts.
qt_dbus_exit_leak() {
    grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$1" || return 1
    ! grep -q 'ERROR: AddressSanitizer\|runtime error:' "$1" || return 1
    # Every frame above the allocator's own (#0) in Qt's core or D-Bus library, or unnamed.
    ! grep -E '^ +#[1-9][0-9]* ' "$1" | grep -qvE '\((/usr)?/lib/x86_64-linux-gnu/libQt6(Core|DBus)\.so\.6\+0x[0-9a-f]+\)$|<unknown module>'
}
for r in "$LOGS"/*; do
    if [[ $KIND == address && -s $r ]] && qt_dbus_exit_leak "$r"; then
        echo "sanitize.sh ($KIND): $(basename "$r"): Qt's D-Bus thread's leak at the process's end, not counted:"
        cat "$r"
        rm -f "$r"
    fi
done
reports=("$LOGS"/*)
if ((${#reports[@]})); then
    for r in "${reports[@]}"; do
        echo "==== sanitizer report $r"
        cat "$r"
    done
    echo "sanitize.sh ($KIND): ${#reports[@]} sanitizer report(s) in $LOGS" >&2
    ((status)) || status=1
fi
exit "$status"
