#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and runs each for a bounded time: fuzz/run.sh BUILD_DIR SECONDS.
# New inputs go into BUILD_DIR/corpus; the seeds under fuzz/corpus stay as committed. A crash or a broken
# property stops the run, with the input that caused it saved in BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-45}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None
cmake --build "$build" -j"$(nproc)"
for target in extension readnumber; do
    mkdir -p "$build/corpus/$target"
    echo "Fuzzing $target for ${seconds}s"
    "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/$target-" "$build/corpus/$target" "fuzz/corpus/$target"
done
