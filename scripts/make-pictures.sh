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
build/render/vacillo-render --quiet --demo --plot docs/demo-modulation.png "${TMPDIR:-/tmp}/vacillo-demo.wav"
rm -f "${TMPDIR:-/tmp}/vacillo-demo.wav"
echo "Pictures written to $PWD/docs"
