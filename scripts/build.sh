#!/usr/bin/env bash
# Configures (once) and builds one build tree:
#   scripts/build.sh [TARGET...]                             build/, Release, against Debian's JUCE package
#   scripts/build.sh --sanitize [TARGET...]                  build-sanitize/, checked (see below)
#   scripts/build.sh --juce DIR [TARGET...]                  build-juce/, Release, against the JUCE source tree DIR
#   scripts/build.sh --sanitize --juce DIR [TARGET...]       build-sanitize-juce/, checked, against DIR
# A checked tree runs AddressSanitizer and UBSan and keeps the framework's own assertions, which it logs so
# that the tests fail on them. Without targets it builds everything. A lock keeps two builds of one checkout
# from ever running at once. With VACILLO_HOST_TESTS_FROM naming another tree's VacilloHostTests, build-juce/
# runs that host on its bundles instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build
options=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = --sanitize ]; then
    # Optimised lightly: the sanitizers find the same faults, and the tree builds in half the time.
    shift
    tree=build-sanitize
    options=(-DCMAKE_BUILD_TYPE=Sanitize "-DCMAKE_C_FLAGS_SANITIZE=-O1 -DJUCE_LOG_ASSERTIONS=1"
             "-DCMAKE_CXX_FLAGS_SANITIZE=-O1 -DJUCE_LOG_ASSERTIONS=1" -DVACILLO_SANITIZERS=address,undefined
             -DVACILLO_BUILD_BENCHMARKS=OFF)
fi
if [ "${1:-}" = --juce ]; then
    juce_dir=$(realpath "${2:?--juce needs the path of a JUCE source tree}")
    shift 2
    tree=$tree-juce
    options+=(-DVACILLO_JUCE_DIR="$juce_dir")
fi

# The lock guards this checkout's build trees, so it lives beside them: two checkouts, or two users, never
# wait for each other, and nothing is written to a shared folder such as /tmp. It is opened for reading,
# which is all a lock needs, so whoever created it first takes nothing from the others.
[ -e build.lock ] || : > build.lock
exec 9< build.lock
flock 9

host_tests=
if [ "$tree" = build-juce ]; then
    host_tests=${VACILLO_HOST_TESTS_FROM:-}
fi
options+=(-DVACILLO_HOST_TESTS_FROM="$host_tests")

# Configure a new tree, or one that was configured with other options.
stamp="$tree/vacillo-options.txt"
if [ ! -f "$tree/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
    cmake -S . -B "$tree" -G Ninja "${options[@]}"
    echo "${options[*]}" > "$stamp"
fi
# Bare names are targets; anything else goes to cmake --build as it is.
targets=()
arguments=()
for argument in "$@"; do
    case "$argument" in
        -*) arguments+=("$argument") ;;
        *) targets+=("$argument") ;;
    esac
done
if [ ${#targets[@]} -gt 0 ]; then
    arguments+=(--target "${targets[@]}")
fi
cmake --build "$tree" "${arguments[@]}"
