#!/bin/sh
# Configures the project in a fresh folder as CMake would on macOS, where the formats are AU, VST3 and
# Standalone, against the framework stand-in in FakeJUCE/ (the framework's own CMake would look for Apple's
# SDKs first). It fails when any part of the build names a target that macOS does not build.
#   configure-as-macos.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
rm -rf "$build"
exec "${CMAKE:-cmake}" -S "$source" -B "$build" -DCMAKE_SYSTEM_NAME=Darwin -DJUCE_DIR="$source/tests/platform/FakeJUCE" \
    -DVACILLO_BUILD_TESTS=OFF -DVACILLO_BUILD_BENCHMARKS=OFF
