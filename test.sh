#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test through CTest; then builds the tests a
# second time checked, with AddressSanitizer, UndefinedBehaviorSanitizer and the framework's own
# assertions (build-sanitize/), and runs them again there. Any failure, sanitizer report or framework
# assertion fails the run.
#
#   ./test.sh [--juce DIR] [CTEST OPTIONS...]
#
# With --juce DIR (or VACILLO_TEST_JUCE_DIR=DIR) it also builds the whole suite against the JUCE source
# tree DIR (build-juce/, Release) and runs it there, and runs the tests of what reads outside input (saved
# states, the fuzz corpora, the renderer) checked against DIR too (build-sanitize-juce/). CI does this
# with JUCE 8.0.0.
set -euo pipefail
cd "$(dirname "$0")"

juce_dir="${VACILLO_TEST_JUCE_DIR:-}"
if [ "${1:-}" = "--juce" ]; then
    juce_dir="${2:?--juce needs the path of a JUCE source tree}"
    shift 2
fi

scripts/install-deps.sh

# GUI and host tests get a virtual display of their own, even where there is a real one: they move the
# mouse pointer and read the screen (and take turns on it). The other tests run side by side, one per core.
run_ctest() {
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$1" --output-on-failure -j "$(nproc)" "${@:2}"
}

run_checked_ctest() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
        run_ctest "$@"
}

# A tree's tests run while the next tree builds: they spend most of their time waiting (for windows, child
# programs, JACK), and the build, at a lower priority, leaves them the processor when they want it. One
# tree's tests at a time; their output is shown when they end, and the first failure ends the run.
scratch=$(mktemp -d)
tests_running=
trap 'if [ -n "$tests_running" ]; then kill -- -"$tests_running" 2>/dev/null || true; fi; rm -rf "$scratch"' EXIT

finish_tests() {
    if [ -z "$tests_running" ]; then
        return 0
    fi
    local status=0
    wait "$tests_running" || status=$?
    tests_running=
    cat "$scratch/ctest.log"
    return "$status"
}

start_tests() {
    finish_tests
    set -m # in a process group of their own, which the trap can end whole
    "$@" > "$scratch/ctest.log" 2>&1 &
    tests_running=$!
    set +m
}

build() { nice -n 10 scripts/build.sh "$@"; }

build
start_tests run_ctest build "$@"

build --sanitize
start_tests run_checked_ctest build-sanitize "$@"

if [ -n "$juce_dir" ]; then
    # The host built in build/ tests these bundles too, rather than a second copy of the framework for it.
    VACILLO_HOST_TESTS_FROM="$PWD/build/tests/host/VacilloHostTests" build --juce "$juce_dir"
    start_tests run_ctest build-juce "$@"

    build --sanitize --juce "$juce_dir" VacilloTests VacilloStateCorpusTests VacilloProcessCorpusTests \
        VacilloRenderTests vacillo-render
    start_tests run_checked_ctest build-sanitize-juce \
        -R '^(State|Process)\.|Render|CommandLineTest|QuantiserTest|ModulationEnvelope|Sndfile|OutputFormat' "$@"
fi

finish_tests
