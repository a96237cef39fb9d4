#!/usr/bin/env bash
# Debian's Ardour 7 with the built LV2 bundle, headless on its dummy backend: a fresh instance shows the
# defaults, a project reopens showing the values it saved, and a project saved with the framework's LV2
# build (old-session/, both amounts at 0) reopens playing its values: the track comes out as it went in.
# As root, Ardour runs as nobody.
#   ardour-test.sh BUNDLE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/lv2" "$scratch/out"
cp -R "$bundle" "$scratch/lv2/"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

run_as=()
if [ "$(id -u)" -eq 0 ]; then
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi

# What Ardour writes is its own user's.
hand_over() {
    if [ ${#run_as[@]} -gt 0 ]; then
        chown -R nobody "$scratch"
    fi
}

ardour() {
    "${run_as[@]}" env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
        XDG_CACHE_HOME="$scratch/home/.cache" LV2_PATH="$scratch/lv2" \
        timeout 300 ardour7-lua "$here/vacillo.lua" "$@" 2>&1 | tee -a "$scratch/ardour.log" | sed -n 's/^value //p' | sort
}

expect_values() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1: Ardour shows"$'\n'"$3"$'\n'"instead of"$'\n'"$2"$'\n'"$(tail -20 "$scratch/ardour.log")"
}

defaults="Dynamics amount=40.0000
Dynamics speed=2.0000
Dynamics stereo=50.0000
Pitch amount=20.0000
Pitch speed=2.0000
Pitch stereo=50.0000
UI Dark Mode=0.0000"
saved="Dynamics amount=60.0000
Dynamics speed=7.2500
Dynamics stereo=80.0000
Pitch amount=33.0000
Pitch speed=5.5000
Pitch stereo=25.0000
UI Dark Mode=1.0000"

hand_over
expect_values "a fresh instance" "$defaults" "$(ardour new "$scratch/project" project)"
expect_values "the reopened project" "$saved" "$(ardour values "$scratch/project" project)"

# The old project, with audio of sox's making in place of what was recorded.
old=$scratch/old
cp -R "$here/old-session" "$old"
mkdir -p "$old/interchange/lv2/audiofiles"
sox -n -r 48000 -c 2 -e floating-point -b 32 "$scratch/in.wav" synth 3 sine 440 sine 660 gain -6
for source in $(sed -n 's/.*<Source name="\([^"]*\)%L\.wav".*/\1/p' "$old/transparent.ardour"); do
    sox "$scratch/in.wav" "$old/interchange/lv2/audiofiles/$source%L.wav" remix 1
    sox "$scratch/in.wav" "$old/interchange/lv2/audiofiles/$source%R.wav" remix 2
done
hand_over
ardour bounce "$old" transparent "$scratch/out" > /dev/null
[ -f "$scratch/out/bounce.wav" ] || fail "no bounce of the old project: $(tail -20 "$scratch/ardour.log")"
cmp -s <(sox "$scratch/in.wav" -t f32 -) <(sox "$scratch/out/bounce.wav" -t f32 -) ||
    fail "the old project's amounts of 0 were not restored: its track does not come out as it went in"
echo "ardour: ok"
