#!/usr/bin/env bash
# Configures (once) and builds the one build tree, build/, in Release.
# A lock keeps two builds from ever running in the tree at once.
set -euo pipefail
cd "$(dirname "$0")/.."

exec 9> "${TMPDIR:-/tmp}/vacillo-build.lock"
flock 9

if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build "$@"
