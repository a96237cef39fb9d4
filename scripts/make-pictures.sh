#!/usr/bin/env bash
# Remakes the README's pictures in docs/: the editor in both themes and the demo render's modulation.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh vacillo-editor-snapshot vacillo-render

mkdir -p docs
for theme in light dark; do
    xvfb-run -a build/tools/vacillo-editor-snapshot "$theme" "docs/editor-$theme.png"
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/render/vacillo-render --quiet --demo --plot docs/demo-modulation.png "$scratch/demo.wav"
echo "Pictures written to $PWD/docs"
