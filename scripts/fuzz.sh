#!/usr/bin/env bash
# Builds the host-link frame fuzzer with clang and libFuzzer and runs it for a bounded time
# over the seed corpus in wex/link/fuzz/corpus. Exits non-zero when the fuzzer finds a crash,
# a leak or a broken invariant of the cutter; the input that did it is left in
# <build dir>/fuzz-artifacts.
#
#   FUZZ_SECONDS    how long to fuzz (default 60)
#   FUZZ_BUILD_DIR  the clang build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

# The project's packages (configuring needs them) and clang with its libFuzzer runtime.
scripts/setup.sh clang libclang-rt-dev

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-60}
SEEDS=wex/link/fuzz/corpus

# Everything the fuzzer links is instrumented for coverage and checked by ASan and UBSan,
# not only the fuzz entry itself.
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --target wexlink_frame_fuzz -j "$(nproc)"

# New inputs go to a corpus inside the build directory; the committed seeds stay as they are.
WORK="$BUILD_DIR/fuzz-corpus"
ARTIFACTS="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$WORK" "$ARTIFACTS"
# Up to two frames of the largest size a receiver accepts, plus the piece-size byte.
"$BUILD_DIR/dist/trade/wexlink_frame_fuzz" \
    -max_total_time="$SECONDS_TO_RUN" \
    -max_len=131072 \
    -timeout=30 \
    -print_final_stats=1 \
    -artifact_prefix="$ARTIFACTS/" \
    "$WORK" "$SEEDS"
