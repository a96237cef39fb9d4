#!/usr/bin/env bash
# lilv's command-line host renders a file through the built bundle, which it instantiates without any
# feature, with controls set by symbol: both amounts at 0 give the input back bit for bit, a pitch amount of
# 80 % bends it.
#   lv2apply-test.sh BUNDLE_FOLDER PLUGIN_URI
set -euo pipefail
export LV2_PATH=$(realpath "$1")
uri=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

samples() { sox "$1" -t f32 - 2> /dev/null; }

sox -n -r 48000 -c 2 -e floating-point -b 32 in.wav synth 2 sine 440 sine 660 gain -6
lv2apply -i in.wav -o zero.wav -c pitch_amount 0 -c dynamics_amount 0 "$uri" || fail "lv2apply failed at amounts of 0"
lv2apply -i in.wav -o eighty.wav -c pitch_amount 80 "$uri" || fail "lv2apply failed at a pitch amount of 80"

cmp -s <(samples in.wav) <(samples zero.wav) || fail "amounts of 0 changed the signal"
[ "$(samples eighty.wav | wc -c)" = "$(samples in.wav | wc -c)" ] || fail "the output's length differs from the input's"
! cmp -s <(samples in.wav) <(samples eighty.wav) || fail "a pitch amount of 80 % left the signal as it was"
echo "lv2apply: ok"
