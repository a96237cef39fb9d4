#!/usr/bin/env bash
# Measures the renderer beside what bounds it, all in one run, and prints the ratios:
#   - one long file (10 minutes of 24-bit stereo pink noise at 48 kHz) rendered with one job to 32-bit float
#     WAV, beside sox's plain conversion of the same file to the same format and the processor alone on as
#     many frames (the fastest repetition of VacilloBenchmarks' stereo frame with the parameters held);
#   - the same render to 24-bit WAV with dither, beside the float render;
#   - 400 one-second 24-bit stereo FLAC files rendered to FLAC with one job, beside BASELINE (an earlier build
#     of the renderer) when one is given, and with one job per core;
#   - the largest resident memory of the long render and of the batch with every core.
#
#   scripts/measure-render.sh [--baseline BASELINE] [RENDERER]    default: build/render/vacillo-render
# Needs sox, hyperfine, GNU time and python3 (scripts/install-deps.sh --measure) and the benchmarks built in
# build/. The inputs are made afresh in a scratch folder; RUNS sets hyperfine's runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."

baseline=
if [ "${1:-}" = --baseline ]; then
    baseline=$(realpath "${2:?--baseline needs a renderer to compare with}")
    shift 2
fi
renderer=$(realpath "${1:-build/render/vacillo-render}")
benchmarks=$(realpath build/bench/VacilloBenchmarks)
cores=$(nproc)
runs=${RUNS:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

echo "Making the inputs in $scratch"
sox -n -r 48000 -c 2 -b 24 long.wav synth 600 pinknoise vol 0.5
frames=$(soxi -s long.wav)
mkdir batch batch-one batch-all batch-baseline
for i in $(seq 1 400); do
    sox -n -r 48000 -c 2 -b 24 "batch/$i.flac" synth 1 pinknoise vol 0.5
done

load=$(cut -d ' ' -f 1-3 /proc/loadavg)

hyperfine --warmup 1 --runs "$runs" --export-json long.json \
    -n sox "sox long.wav -e floating-point -b 32 sox.wav" \
    -n float "$renderer -q -j 1 long.wav float.wav" \
    -n dithered "$renderer -q -j 1 --bits 24 long.wav dithered.wav"

# Named in words: hyperfine would read a name like "-j 1" as an option of its own.
batch=(-n "one job" "$renderer -q -j 1 batch/*.flac -o batch-one"
       -n "every core" "$renderer -q -j $cores batch/*.flac -o batch-all")
if [ -n "$baseline" ]; then
    batch+=(-n "baseline, one job" "$baseline -q -j 1 batch/*.flac -o batch-baseline")
fi
hyperfine --warmup 1 --runs "$runs" --export-json batch.json "${batch[@]}"

"$benchmarks" --benchmark_filter='^perFrame<ProcessorInstance>/channels:2/automated:0/instances:1$' \
    --benchmark_repetitions=10 --benchmark_format=json > processor.json

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
long_memory=$(peak "$renderer" -q -j 1 long.wav memory.wav)
batch_memory=$(peak "$renderer" -q -j "$cores" batch/*.flac -o batch-all)

python3 - "$frames" "$cores" "$long_memory" "$batch_memory" "$load" <<'EOF'
import json, sys

frames, cores, long_memory, batch_memory, load = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]

def medians(name):
    return {r["command"]: r["median"] for r in json.load(open(name))["results"]}

long, batch = medians("long.json"), medians("batch.json")
runs = json.load(open("processor.json"))["benchmarks"]
per_frame = min(r["per_frame"] for r in runs if r.get("run_type") == "iteration")
processor = per_frame * frames

print(f"\nLong file, {frames} frames (medians; load average before: {load})")
print(f"  sox to float WAV            {long['sox']:.3f} s")
print(f"  processor alone             {processor:.3f} s ({per_frame * 1e9:.1f} ns a frame)")
print(f"  render to float WAV         {long['float']:.3f} s = {long['float'] / (long['sox'] + processor):.2f} x (sox + processor)")
print(f"  render to 24-bit WAV        {long['dithered']:.3f} s = {long['dithered'] / long['float']:.2f} x the float render")
print(f"  largest resident memory     {long_memory / 1024:.1f} MiB")

print(f"\n400 one-second FLAC files to FLAC")
one, every = batch["one job"], batch["every core"]
print(f"  -j 1                        {one:.3f} s ({one / 400 * 1000:.1f} ms a file)")
if "baseline, one job" in batch:
    print(f"  baseline -j 1               {batch['baseline, one job']:.3f} s: -j 1 is {batch['baseline, one job'] / one:.2f} x faster")
print(f"  -j {cores:<25}{every:.3f} s: {one / every:.2f} x faster than -j 1")
print(f"  largest resident memory     {batch_memory / 1024:.1f} MiB (-j {cores})")
EOF
