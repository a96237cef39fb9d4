#!/usr/bin/env bash
# Fuzzes for SECONDS (default 60) in a clang build tree of its own, build-fuzz/. TARGETS: state (the state
# loader, with an XML dictionary), process (prepareToPlay and processBlock under any rate, block size,
# layout, parameter value and audio) or both (default), which run side by side.
# New inputs go to build-fuzz/corpus-TARGET; a crash or hang leaves its input in build-fuzz/ (TARGET-crash-*,
# TARGET-timeout-*) and fuzzing goes on. Once the fault is fixed, copy the file into the target's corpus
# (fuzz/corpus, fuzz/process-corpus) so that the tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")"

seconds="${1:-60}"
targets="${2:-both}"
[ "$targets" = both ] && targets="state process"

scripts/install-deps.sh --fuzz

# Builds take turns with every other build of the work tree; the fuzzers themselves run at the lowest
# priority, so that builds keep the machine.
(
    flock 9
    if [ ! -f build-fuzz/build.ninja ]; then
        cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DVACILLO_SANITIZERS=address,undefined,fuzzer-no-link -DVACILLO_BUILD_FUZZER=ON \
            -DVACILLO_BUILD_TESTS=OFF -DVACILLO_BUILD_BENCHMARKS=OFF
    fi
    cmake --build build-fuzz --target VacilloStateFuzzer VacilloProcessFuzzer
) 9> "${TMPDIR:-/tmp}/vacillo-build.lock"

fuzz() # TARGET CORPUS FLAGS...
{
    local target=$1 corpus=$2
    shift 2
    local binary="build-fuzz/fuzz/Vacillo${target^}Fuzzer"
    mkdir -p "build-fuzz/corpus-$target"
    nice -n 19 "$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="build-fuzz/$target-" \
        "$@" "build-fuzz/corpus-$target" "$corpus" > "build-fuzz/$target.log" 2>&1
}

pids=()
for target in $targets; do
    case "$target" in
        state) fuzz state fuzz/corpus -dict=fuzz/state.dict -max_len=70000 -report_slow_units=1 & ;;
        process) fuzz process fuzz/process-corpus -max_len=16384 & ;;
        *) echo "unknown target: $target" >&2; exit 2 ;;
    esac
    pids+=($!)
done

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

for target in $targets; do
    echo "== $target (build-fuzz/$target.log)"
    grep -E '^#[0-9]+' "build-fuzz/$target.log" | tail -n 1 || true
done
findings=$(find build-fuzz -maxdepth 1 -name '*-crash-*' -o -maxdepth 1 -name '*-timeout-*' -o -maxdepth 1 -name '*-oom-*')
echo "${findings:-no findings}"
exit $status
