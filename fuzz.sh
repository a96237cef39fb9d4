#!/usr/bin/env bash
# Fuzzes for SECONDS (default 60) in a clang build tree of its own, build-fuzz/. TARGETS: state (the state
# loader, with an XML dictionary), process (prepareToPlay and processBlock under any rate, block size,
# layout, parameter value and audio), input (the renderer's walks over containers and Ogg pages and its
# readers, over any bytes as a file), both (state and process, the default) or all, which run side by side.
#   ./fuzz.sh [SECONDS [state|process|input|both|all]] [--juce DIR]
# With --juce DIR it builds against the JUCE source tree DIR, in build-fuzz-juce/.
# New inputs go to TREE/corpus-TARGET; a crash or hang leaves its input in TREE/ (TARGET-crash-*,
# TARGET-timeout-*) and fuzzing goes on. Once the fault is fixed, copy the file into the target's corpus
# (fuzz/corpus, fuzz/process-corpus) so that the tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")"

tree=build-fuzz
juce_option=()
positional=()
while [ $# -gt 0 ]; do
    case "$1" in
        --juce)
            tree=build-fuzz-juce
            juce_option=(-DVACILLO_JUCE_DIR="$(realpath "${2:?--juce needs the path of a JUCE source tree}")")
            shift 2
            ;;
        *) positional+=("$1"); shift ;;
    esac
done
seconds="${positional[0]:-60}"
targets="${positional[1]:-both}"
[ "$targets" = both ] && targets="state process"
[ "$targets" = all ] && targets="state process input"

scripts/install-deps.sh --fuzz

# Builds take turns with every other build of the work tree; the fuzzers themselves run at the lowest
# priority, so that builds keep the machine.
[ -e build.lock ] || : > build.lock
(
    flock 9
    if [ ! -f "$tree/build.ninja" ]; then
        cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "${juce_option[@]}" \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_C_FLAGS=-DJUCE_LOG_ASSERTIONS=1 -DCMAKE_CXX_FLAGS=-DJUCE_LOG_ASSERTIONS=1 \
            -DVACILLO_SANITIZERS=address,undefined,fuzzer-no-link -DVACILLO_BUILD_FUZZER=ON \
            -DVACILLO_BUILD_TESTS=OFF -DVACILLO_BUILD_BENCHMARKS=OFF
    fi
    cmake --build "$tree" --target VacilloStateFuzzer VacilloProcessFuzzer VacilloInputFuzzer
) 9< build.lock

fuzz() # TARGET CORPUS FLAGS...
{
    local target=$1 corpus=$2
    shift 2
    local binary="$tree/fuzz/Vacillo${target^}Fuzzer"
    mkdir -p "$tree/corpus-$target"
    # Leaks the tests know to be the libraries' own (tests/lsan.supp) are no finding here either.
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
        nice -n 19 "$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$tree/$target-" \
            "$@" "$tree/corpus-$target" "$corpus" > "$tree/$target.log" 2>&1
}

pids=()
for target in $targets; do
    case "$target" in
        state) fuzz state fuzz/corpus -dict=fuzz/state.dict -max_len=70000 -report_slow_units=1 & ;;
        process) fuzz process fuzz/process-corpus -max_len=16384 & ;;
        input) fuzz input fuzz/input-corpus -max_len=65536 & ;;
        *) echo "unknown target: $target" >&2; exit 2 ;;
    esac
    pids+=($!)
done

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

for target in $targets; do
    echo "== $target ($tree/$target.log)"
    grep -E '^#[0-9]+' "$tree/$target.log" | tail -n 1 || true
done
findings=$(find "$tree" -maxdepth 1 -name '*-crash-*' -o -maxdepth 1 -name '*-timeout-*' -o -maxdepth 1 -name '*-oom-*')
echo "${findings:-no findings}"
exit $status
