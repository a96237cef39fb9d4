#!/usr/bin/env bash
# Configures (once) and builds one build tree:
#   scripts/build.sh [TARGET...]                  build/, Release, against Debian's JUCE package
#   scripts/build.sh --sanitize [TARGET...]       build-sanitize/, with AddressSanitizer and UBSan
#   scripts/build.sh --juce DIR [TARGET...]       build-juce/, Release, against the JUCE source tree DIR
# Without targets it builds everything. A lock keeps two builds from ever running at once.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build
options=()
case "${1:-}" in
    --sanitize)
        shift
        tree=build-sanitize
        options=(-DVACILLO_SANITIZERS=address,undefined -DVACILLO_BUILD_BENCHMARKS=OFF)
        ;;
    --juce)
        juce_dir=$(realpath "${2:?--juce needs the path of a JUCE source tree}")
        shift 2
        tree=build-juce
        options=(-DVACILLO_JUCE_DIR="$juce_dir")
        ;;
esac

exec 9> "${TMPDIR:-/tmp}/vacillo-build.lock"
flock 9

# Configure a new tree, or one that was configured against another JUCE tree.
configured_juce=$(sed -n 's/^VACILLO_JUCE_DIR:PATH=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
if [ ! -f "$tree/build.ninja" ] || [ "$configured_juce" != "${juce_dir:-}" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}"
fi
# Bare names are targets; anything else goes to cmake --build as it is.
arguments=()
for argument in "$@"; do
    case "$argument" in
        -*) arguments+=("$argument") ;;
        *) arguments+=(--target "$argument") ;;
    esac
done
cmake --build "$tree" "${arguments[@]}"
