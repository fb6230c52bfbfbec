#!/usr/bin/env bash
# Runs every test program of a build whole: each program once, all its cases in one process, in the
# working directory and environment ctest gives it. ctest runs each case in a process of its own,
# so state that one case leaves for the next (registry keys, files, singletons, timers, threads)
# shows only here. Not part of CI (it takes a while); for use by hand.
#
#   scripts/run_whole.sh [-j JOBS] [-t SECONDS] [-k] [REGEX...]
#     -j JOBS     programs run at once (default: half the processors, at least 1)
#     -t SECONDS  time limit of one program (default 1800)
#     -k          keep the logs of programs that passed too
#     REGEX       run only programs whose name matches one of these (grep -E, whole name)
#   BUILD_DIR     the build directory (default: build)
#
# Prints one line per program and at the end the programs that failed, with their failed cases;
# the output of each lies in $BUILD_DIR/run_whole/<program>.log. Exits non-zero when any failed.
# GoogleTest's own variables reach every program, e.g. GTEST_SHUFFLE=1 for a random order.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

JOBS=$(($(nproc) / 2))
((JOBS < 1)) && JOBS=1
LIMIT=1800
KEEP=0
while getopts "j:t:k" opt; do
    case $opt in
    j) JOBS=$OPTARG ;;
    t) LIMIT=$OPTARG ;;
    k) KEEP=1 ;;
    *)
        sed -n '2,15s/^# \{0,1\}//p' "$0" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))

BUILD=$(cd "${BUILD_DIR:-build}" 2>/dev/null && pwd) || {
    echo "run_whole.sh: no build directory ${BUILD_DIR:-build}" >&2
    exit 2
}
LOGS=$BUILD/run_whole
rm -rf "$LOGS"
mkdir -p "$LOGS"

# The programs and their working directories, as the build registered them with ctest: the
# discovered ones from the discovery scripts (gtest_discover_tests; listed when ctest starts) or
# from the lists of cases made at the link (QB_TEST_DISCOVERY=POST_BUILD), the others
# (NO_DISCOVER) from their add_test line, which runs in the folder of its CTestTestfile. Test
# programs live in $BUILD/tests; other ctest commands (scripts) are no test programs. ctest starts
# them through $BUILD/tests/qbtest_launch, which comes first on their lines; here each runs whole
# and makes its isolated world itself.
declare -a NAMES=() EXES=() DIRS=()
add_program() {
    local exe=$1 dir=$2 name
    name=$(basename "$exe")
    if (($# > 2)); then
        local want=0 re
        shift 2
        for re in "$@"; do
            [[ $name =~ ^($re)$ ]] && want=1
        done
        ((want)) || return 0
    fi
    NAMES+=("$name")
    EXES+=("$exe")
    DIRS+=("$dir")
}
while IFS= read -r -d '' file; do
    exe=$(sed -n 's/^ *TEST_EXECUTABLE \[==\[\(.*\)\]==\]$/\1/p' "$file")
    dir=$(sed -n 's/^ *TEST_WORKING_DIR \[==\[\(.*\)\]==\]$/\1/p' "$file")
    [[ -n $exe && -x $exe ]] && add_program "$exe" "$dir" "$@"
done < <(find "$BUILD" -name '*_include.cmake' -print0 | sort -z)
while IFS= read -r -d '' file; do
    exe=$(sed -n '1s/^add_test(\[=\[[^]]*\]=\] *\([^ ]*qbtest_launch \)\{0,1\}\([^ ]*\) .*/\2/p' "$file")
    dir=$(sed -n '2s/.* PROPERTIES WORKING_DIRECTORY \([^ ]*\) .*/\1/p' "$file")
    known=0
    for e in "${EXES[@]}"; do
        [[ $e == "$exe" ]] && known=1
    done
    ((known)) && continue
    [[ -n $exe && -x $exe ]] && add_program "$exe" "$dir" "$@"
done < <(find "$BUILD" -name '*_tests.cmake' -print0 | sort -z)
while IFS= read -r -d '' file; do
    dir=$(sed -n 's/^# Build directory: //p' "$file")
    while IFS= read -r exe; do
        [[ $exe == "$BUILD/tests/"* && -x $exe ]] && add_program "$exe" "$dir" "$@"
    done < <(sed -n 's/^add_test(\[=\[[^]]*\]=\] \("[^"]*qbtest_launch" \)\{0,1\}"\([^"]*\)")$/\2/p' "$file")
done < <(find "$BUILD" -name CTestTestfile.cmake -print0 | sort -z)

if ((${#NAMES[@]} == 0)); then
    echo "run_whole.sh: no test programs found in $BUILD" >&2
    exit 2
fi

# The test programs make their own session, registry and temporary folders; windows go to the
# offscreen platform as under ctest (the desktop tests start their own X server).
export QT_QPA_PLATFORM=offscreen

run_one() {
    local i=$1 rc start
    start=$SECONDS
    (cd "${DIRS[$i]}" && exec timeout --kill-after=30 "$LIMIT" "${EXES[$i]}") >"$LOGS/${NAMES[$i]}.log" 2>&1 </dev/null
    rc=$?
    echo "$rc $((SECONDS - start))" >"$LOGS/${NAMES[$i]}.rc"
}

echo "run_whole.sh: ${#NAMES[@]} programs, $JOBS at a time, logs in $LOGS"
running=0
for i in "${!NAMES[@]}"; do
    if ((running >= JOBS)); then
        wait -n
        running=$((running - 1))
    fi
    run_one "$i" 2>/dev/null &  # the shell's own notes of a crash: the log says it
    running=$((running + 1))
done
wait

declare -a FAILED=()
mapfile -t ORDER < <(for j in "${!NAMES[@]}"; do echo "${NAMES[$j]} $j"; done | sort | cut -d' ' -f2)
for i in "${ORDER[@]}"; do
    name=${NAMES[$i]}
    read -r rc took <"$LOGS/$name.rc" 2>/dev/null || { rc=-1 took='?'; }
    if ((rc == 0)); then
        printf '  ok    %-48s %5ss\n' "$name" "$took"
        ((KEEP)) || rm -f "$LOGS/$name.log"
    else
        case $rc in
        124 | 137) why="timed out after ${LIMIT}s" ;;
        1) why="failed" ;;
        -1) why="did not run" ;;
        *) why="exit $rc$( ((rc > 128)) && echo " (signal $((rc - 128)))")" ;;
        esac
        printf '  FAIL  %-48s %5ss  %s\n' "$name" "$took" "$why"
        FAILED+=("$name: $why")
    fi
    rm -f "$LOGS/$name.rc"
done

if ((${#FAILED[@]} == 0)); then
    echo "run_whole.sh: all ${#NAMES[@]} programs passed"
    exit 0
fi
echo
echo "run_whole.sh: ${#FAILED[@]} of ${#NAMES[@]} programs failed:"
for f in "${FAILED[@]}"; do
    name=${f%%:*}
    echo "  $f  ($LOGS/$name.log)"
    sed -n "s/^\[  FAILED  \] \([A-Za-z0-9_/]*\.[A-Za-z0-9_/]*\).*/      \1/p" "$LOGS/$name.log" | sort -u
    # A program that died or hung did not reach GoogleTest's closing line: name the case it was in.
    if ! grep -q '^\[==========\] .* ran\.' "$LOGS/$name.log"; then
        last=$(grep '^\[ RUN      \]' "$LOGS/$name.log" | tail -1 | sed 's/^\[ RUN      \] //')
        [[ -n $last ]] && echo "      ended in $last"
    fi
done
exit 1
