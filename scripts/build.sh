#!/usr/bin/env bash
# Configures (once) and builds a build tree: build/ in Release, or with --sanitize the tests'
# AddressSanitizer and UndefinedBehaviorSanitizer tree, build-sanitize/. Other arguments go to
# cmake --build. A lock keeps two builds from ever running at once.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
    shift
    tree=build-sanitize
    options=(-DVACILLO_SANITIZERS=address,undefined -DVACILLO_BUILD_BENCHMARKS=OFF)
fi

exec 9> "${TMPDIR:-/tmp}/vacillo-build.lock"
flock 9

if [ ! -f "$tree/build.ninja" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}"
fi
cmake --build "$tree" "$@"
