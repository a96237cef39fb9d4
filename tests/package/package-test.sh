#!/usr/bin/env bash
# Installs the built tree into a scratch DESTDIR and builds the Debian package and unpacks it into a
# scratch folder, then loads both plug-ins and runs the programs from each, as a user of the install
# or of the package would. The package passes lintian, names in Depends every library the binaries load
# by name, and packs the same bytes again, with nothing of the build's machine, folders or day in it.
#   package-test.sh BUILD_DIR HOST_TESTS JACK_TESTS
# Needs a display for the host and JACK tests. CMAKE and CPACK name the tools if they are not on PATH.
set -euo pipefail

build=$1
host_tests=$2
jack_tests=$3
source=$(realpath "$(dirname "$0")/../..")
version=$(cat "$source/VERSION")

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
        usr/share/man/man1/vacillo.1.gz \
        usr/share/man/man1/vacillo-render.1.gz \
        usr/share/doc/vacillo/copyright \
        usr/share/doc/vacillo/changelog.gz \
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
    [ "$(DISPLAY= "$root/usr/bin/vacillo" --version)" = "vacillo $version" ] || fail "wrong application version"
    "$root/usr/bin/vacillo-render" --quiet --demo "$scratch/demo.wav" || fail "the renderer failed"
    [ -s "$scratch/demo.wav" ] || fail "the renderer wrote nothing"
    rm "$scratch/demo.wav"
}

mkdir -p "$scratch/home"

echo "=== cmake --install"
DESTDIR="$scratch/install" "${CMAKE:-cmake}" --install "$build" --prefix /usr
check_layout "$scratch/install"

desktop-file-validate "$scratch/install/usr/share/applications/vacillo.desktop" || fail "invalid desktop entry"
# The manual pages are the programs' own help.
for program_expected in "vacillo-render:--pitch-speed" "vacillo-render:--demo" "vacillo-render:Exit status" \
                        "vacillo:--version" "vacillo:SIGTERM" "vacillo:Exit status"; do
    program=${program_expected%%:*}
    expected=${program_expected#*:}
    man_text=$(MANWIDTH=200 man -l "$scratch/install/usr/share/man/man1/$program.1.gz" 2>/dev/null || true)
    grep -qF -- "$program $version" <<< "$man_text" || fail "the manual page of $program lacks its version"
    grep -qF -- "$expected" <<< "$man_text" || fail "the manual page of $program lacks '$expected'"
done

echo "=== cpack -G DEB"
pack() {
    mkdir -p "$1"
    (cd "$1" && "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$1" > /dev/null)
    ls "$1"/vacillo_"$version"_*.deb
}
package=$(pack "$scratch/package")
dpkg-deb --info "$package"
dpkg-deb -x "$package" "$scratch/unpacked"
check_layout "$scratch/unpacked"

echo "=== The same build packs the same bytes"
sleep 1
cmp "$package" "$(pack "$scratch/package-again")" || fail "a second cpack of the same build gave other bytes"
# A packager's umask changes nothing the package installs (only the modes of the archive's own members in
# the outer ar headers, which dpkg ignores).
strict=$(umask 077 && pack "$scratch/package-umask")
for member in control.tar.gz data.tar.gz; do
    cmp <(ar p "$package" "$member") <(ar p "$strict" "$member") \
        || fail "a cpack under umask 077 gave another $member: $(diff <(ar p "$package" "$member" | tar tvz) \
                                                                 <(ar p "$strict" "$member" | tar tvz) | head -4)"
done
# Nothing of where or on what it was built: no build or source folder, no host name, no core count. A
# host name shorter than a path turns up in any binary by chance, so only the texts are searched for it.
holds() { grep -rlaF "${@:2}" -- "$1" "$scratch/unpacked" > "$scratch/found"; }
for fact in "$(realpath "$build")" "$source" "processor cores ($(nproc))"; do
    ! holds "$fact" || fail "the package holds '$fact' in: $(tr '\n' ' ' < "$scratch/found")"
done
! holds "$(hostname)" -w --exclude='*.so' --exclude=vacillo --exclude=vacillo-render \
    || fail "the package holds the host name in: $(tr '\n' ' ' < "$scratch/found")"
# The framework's compile date in the binaries is the commit's (SOURCE_DATE_EPOCH), not the day of the build.
epoch=$(grep -o 'SOURCE_DATE_EPOCH} "[0-9]*"' "$build/packaging/CPackProjectConfig.cmake" | tr -dc '0-9')
built_on=$(LC_ALL=C date -u -d "@$epoch" '+%b %e %Y')
for binary in "$scratch"/unpacked/usr/bin/* "$scratch"/unpacked/usr/lib/*/Vacillo.*/*.so \
              "$scratch"/unpacked/usr/lib/vst3/Vacillo.vst3/Contents/*/*.so; do
    dates=$(strings -a "$binary" | grep -xE '(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9][0-9] [0-9]{4}' | sort -u)
    [ -z "$dates" ] || [ "$dates" = "$built_on" ] || fail "$binary holds the date '$dates', not the commit's ($built_on)"
done

echo "=== Every library loaded by name is in Depends or Recommends"
depends=$(dpkg-deb --field "$package" Depends)
recommends=$(dpkg-deb --field "$package" Recommends)
for library in libc6 libfreetype6 libstdc++6; do
    grep -qw "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done
binaries=$(find "$scratch/unpacked" -type f \( -name '*.so' -o -perm -u+x \) -exec sh -c 'file -b "$1" | grep -q ELF' _ {} \; -print)
for name in $(strings -a $binaries | grep -xE 'lib[A-Za-z0-9_+-]+\.so\.[0-9]+' | sort -u); do
    owners=$(dpkg -S "*/$name" 2> /dev/null | cut -d: -f1 | sort -u || true)
    [ -n "$owners" ] || fail "$name, which the binaries load, is not on this machine to name its package"
    listed=no
    for owner in $owners; do
        if grep -qw -- "$owner" <<< "$depends, $recommends"; then listed=yes; fi
    done
    [ "$listed" = yes ] || fail "$name ($owners) is in neither Depends nor Recommends"
done

echo "=== lintian"
# Without an address for the maintainer (see packaging/CMakeLists.txt), that is the one error left; a
# build against a JUCE source tree also embeds the framework's own copies of libraries (EMBEDDED_LIBRARIES).
maintainer=$(dpkg-deb --field "$package" Maintainer)
tags=()
if ! grep -q '<.*@.*>' <<< "$maintainer"; then
    tags+=(malformed-contact)
fi
if [ "${EMBEDDED_LIBRARIES:-0}" = 1 ]; then
    tags+=(embedded-library)
fi
suppressed=()
if [ ${#tags[@]} -gt 0 ]; then
    suppressed=(--suppress-tags "$(IFS=,; echo "${tags[*]}")")
fi
lintian --fail-on error --tag-display-limit 0 "${suppressed[@]}" "$package" || fail "lintian reports errors"

check_use "$scratch/install"
check_use "$scratch/unpacked"
echo "=== The install and the package work"
