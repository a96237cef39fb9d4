#!/usr/bin/env bash
# Installs what is missing, builds Vacillo, installs the plug-ins where hosts look for them.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# Only what a user gets: the plug-ins, the standalone application and the renderer.
scripts/build.sh Vacillo_VST3 Vacillo_LV2 Vacillo_Standalone vacillo-render

artefacts=build/Vacillo_artefacts/Release
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/Vacillo.vst3" "$lv2_dir/Vacillo.lv2"
cp -R "$artefacts/VST3/Vacillo.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Vacillo.lv2" "$lv2_dir/"

echo
echo "Vacillo is built and installed:"
echo "  VST3        $vst3_dir/Vacillo.vst3"
echo "  LV2         $lv2_dir/Vacillo.lv2"
echo "  Standalone  $PWD/$artefacts/Standalone/Vacillo"

# A demo render, to hear the effect and see what its modulation did.
mkdir -p out
build/render/vacillo-render --quiet --demo --plot out/demo-modulation.png out/demo.wav
echo
echo "Demo render:"
echo "  Audio       $PWD/out/demo.wav"
echo "  Modulation  $PWD/out/demo-modulation.png"
