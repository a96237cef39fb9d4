#!/usr/bin/env bash
# Times a batch render of 32 stereo files of 30 s at 48 kHz with one job and with one job per core, checks
# that both write the same bytes, and prints the speed-up.
#   scripts/measure-batch.sh [RENDERER]      default: build/render/vacillo-render
# Needs sox and hyperfine (scripts/install-deps.sh --measure). The inputs are made afresh in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."

renderer=$(realpath "${1:-build/render/vacillo-render}")
cores=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/inputs" "$scratch/one" "$scratch/all"

# Two tones per file, different in each channel and in each file.
for i in $(seq 1 32); do
    sox -n -r 48000 -b 24 -c 2 "$scratch/inputs/$i.wav" synth 30 sine $((200 + i * 17)) sine $((300 + i * 13)) vol 0.5
done

load=$(cut -d ' ' -f 1-3 /proc/loadavg)
render="$renderer -q --bits 24 $scratch/inputs/*.wav -o"
hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$scratch/times.json" \
    -n "one job" "$render $scratch/one -j 1" \
    -n "$cores jobs" "$render $scratch/all -j $cores"

for file in "$scratch"/one/*.wav; do
    cmp "$file" "$scratch/all/$(basename "$file")"
done
echo "The $(ls "$scratch/one" | wc -l) files of both runs are the same bytes."

# Medians, which a busy machine disturbs least.
median() { grep -A 40 "\"command\": \"$1\"" "$scratch/times.json" | grep -m 1 '"median"' | tr -dc '0-9.\n'; }
one=$(median "one job")
all=$(median "$cores jobs")
echo "Median -j 1: $one s, -j $cores: $all s, speed-up: $(echo "scale=2; $one / $all" | bc)x on $cores cores" \
     "(load average before: $load)"
