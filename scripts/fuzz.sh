#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for SECONDS (default 60).
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build="build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DSKYVANE_FUZZ=ON -DSKYVANE_QT=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target settings_fuzz interval_fuzz
for name in settings interval; do
    corpus=$build/corpus/$name
    log=$build/$name-fuzz.log
    mkdir -p "$corpus"
    echo "fuzzing the $name target for ${seconds}s"
    if ! "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/${name}-" "$corpus" "tests/fuzz/seeds/$name" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz: the $name target failed; the input is in $build/${name}-*" >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
done
