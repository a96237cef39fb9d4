#!/usr/bin/env bash
# Fuzzes the state loader for SECONDS (default 60) in a clang build tree of its own, build-fuzz/.
# New inputs go to build-fuzz/corpus; a crash leaves its input in build-fuzz/ (crash-*): once the
# fault is fixed, copy that file into fuzz/corpus so the tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")"

seconds="${1:-60}"
scripts/install-deps.sh --fuzz

exec 9> "${TMPDIR:-/tmp}/vacillo-build-fuzz.lock"
flock 9

if [ ! -f build-fuzz/build.ninja ]; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVACILLO_SANITIZERS=address,undefined,fuzzer-no-link -DVACILLO_BUILD_FUZZER=ON \
        -DVACILLO_BUILD_TESTS=OFF -DVACILLO_BUILD_BENCHMARKS=OFF
fi
cmake --build build-fuzz --target VacilloStateFuzzer

mkdir -p build-fuzz/corpus
cd build-fuzz
./fuzz/VacilloStateFuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    corpus ../fuzz/corpus
