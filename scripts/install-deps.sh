#!/usr/bin/env bash
# Installs the Debian packages that building, installing and testing Vacillo need.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source lv2-dev lilv-utils liblilv-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libxtst-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libsndfile1-dev
    libexpat1-dev
    libgtest-dev googletest libbenchmark-dev libcli11-dev
    xvfb xauth
    # JACK for the standalone application, and a JACK server for its test.
    libjack-jackd2-dev jackd2
    # Audio files of other tools' making for the renderer's tests.
    sox flac vorbis-tools opus-tools
    # The LV2 hosts Linux users have, which the tests load the bundle in.
    audacity ardour
    # The programs' manual pages and the Debian package, and what their test reads and checks them with.
    help2man dpkg-dev file man-db desktop-file-utils lintian binutils
    # The libraries the plug-ins' editors and the application load by name (the package test names them).
    libx11-6 libxext6 libxcursor1 libxinerama1 libxrandr2 libxrender1 libxss1
)

# The fuzzer needs clang and its runtime libraries.
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-dev)
fi

# scripts/measure-batch.sh and scripts/measure-render.sh make their inputs with sox and time the renders with
# hyperfine and GNU time.
if [ "${1:-}" = "--measure" ]; then
    packages+=(hyperfine bc time python3)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
# jackd2 asks whether to allow realtime priority; its default answer (no) is taken without asking. The
# variable goes through env, since sudo drops the caller's environment.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
