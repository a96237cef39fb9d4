#!/usr/bin/env bash
# Installs the built tree into a scratch DESTDIR and builds the Debian package and unpacks it into a
# scratch folder, then loads both plug-ins and runs the programs from each, as a user of the install
# or of the package would.
#   package-test.sh BUILD_DIR HOST_TESTS JACK_TESTS
# Needs a display for the host and JACK tests. CMAKE and CPACK name the tools if they are not on PATH.
set -euo pipefail

build=$1
host_tests=$2
jack_tests=$3
version=$(cat "$(dirname "$0")/../../VERSION")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vacillo-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# LV2 hosts also look in the system's folders (and in ~/.lv2, but the tests below run in a home of
# their own); a copy there would stand in for the one under test.
for folder in /usr/lib/lv2 /usr/local/lib/lv2; do
    [ ! -e "$folder/Vacillo.lv2" ] || fail "$folder/Vacillo.lv2 exists and would shadow the copy under test"
done

# Everything a user of the install gets, where hosts and the desktop look for it.
check_layout() {
    local root=$1
    for file in \
        usr/lib/vst3/Vacillo.vst3/Contents/x86_64-linux/Vacillo.so \
        usr/lib/lv2/Vacillo.lv2/manifest.ttl \
        usr/bin/vacillo \
        usr/bin/vacillo-render \
        usr/share/man/man1/vacillo-render.1 \
        usr/share/applications/vacillo.desktop \
        usr/share/icons/hicolor/scalable/apps/vacillo.svg; do
        [ -s "$root/$file" ] || fail "$file is missing from $root"
    done
    [ -x "$root/usr/bin/vacillo" ] && [ -x "$root/usr/bin/vacillo-render" ] || fail "the programs are not executable"
}

# Loads the plug-ins, runs the standalone application on JACK and the renderer, all from this root.
check_use() {
    local root=$1
    echo "=== Plug-ins from $root"
    HOME="$scratch/home" LV2_PATH="$root/usr/lib/lv2" VACILLO_VST3_BUNDLE="$root/usr/lib/vst3/Vacillo.vst3" \
        "$host_tests" || fail "the plug-ins under $root did not pass the host test"

    echo "=== Standalone application from $root"
    VACILLO_STANDALONE="$root/usr/bin/vacillo" "$jack_tests" \
        || fail "the application under $root did not pass the JACK test"

    echo "=== Renderer from $root"
    [ "$("$root/usr/bin/vacillo-render" --version)" = "vacillo-render $version" ] || fail "wrong renderer version"
    "$root/usr/bin/vacillo-render" --quiet --demo "$scratch/demo.wav" || fail "the renderer failed"
    [ -s "$scratch/demo.wav" ] || fail "the renderer wrote nothing"
    rm "$scratch/demo.wav"
}

mkdir -p "$scratch/home"

echo "=== cmake --install"
DESTDIR="$scratch/install" "${CMAKE:-cmake}" --install "$build" --prefix /usr
check_layout "$scratch/install"

desktop-file-validate "$scratch/install/usr/share/applications/vacillo.desktop" || fail "invalid desktop entry"
# The manual page is the renderer's own help.
man_text=$(MANWIDTH=200 man -l "$scratch/install/usr/share/man/man1/vacillo-render.1" 2>/dev/null || true)
for expected in "vacillo-render $version" "--pitch-speed" "--demo" "Exit status"; do
    grep -qF -- "$expected" <<< "$man_text" || fail "the manual page lacks '$expected'"
done

echo "=== cpack -G DEB"
(cd "$scratch" && "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package")
package=$(ls "$scratch"/package/vacillo_"$version"_*.deb)
dpkg-deb --info "$package"
# The dependencies come from the binaries: the C library and the GUI's libraries at least.
depends=$(dpkg-deb --field "$package" Depends)
for library in libc6 libfreetype6 libstdc++6; do
    grep -q "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -x "$package" "$scratch/unpacked"
check_layout "$scratch/unpacked"

check_use "$scratch/install"
check_use "$scratch/unpacked"
echo "=== The install and the package work"
