#pragma once

#include "input/SourceReader.h"
#include "output/Quantiser.h"
#include "plot/ModulationEnvelope.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Runs the processor over a whole source, block by block, as a host renders offline. The source is read
    and the destination written in large pieces of whole blocks, whatever the block size. Everything the
    loop needs is allocated before it starts. Integer destinations get their samples from a Quantiser,
    floating point ones the processor's output as it is. */
class Renderer
{
public:
    Renderer (VacilloAudioProcessor& processor, int blockSize);

    /** Processes all of `source` (mono or stereo) into `destination`, recording the modulation into
        `envelope` when one is given. A read that fails fails with the source's own problem. */
    juce::Result render (SourceReader& source, juce::AudioFormatWriter& destination, ModulationEnvelope* envelope);

    /** Called as the render proceeds with the number of the source's samples done. */
    std::function<void (juce::int64)> onProgress;

    /** Asked before each block; when it says so, the render stops and fails. */
    std::function<bool()> shouldStop;

    /** Names the destination in the failure of a write to it. */
    juce::String destinationName;

    /** Seeds the TPDF dither of integer destinations; none rounds them without dither. */
    std::optional<uint32_t> ditherSeed;

private:
    juce::Result prepare (const juce::AudioFormatReader& source, const juce::AudioFormatWriter& destination);
    juce::Result processAll (SourceReader& source, juce::AudioFormatWriter& destination, ModulationEnvelope* envelope);
    juce::Result processChunk (int numSamples, ModulationEnvelope* envelope);
    bool write (juce::AudioFormatWriter& destination, int numSamples);

    VacilloAudioProcessor& processor;
    const int blockSize;
    const int chunkSize; // samples read, processed and written at a time: whole blocks
    juce::AudioBuffer<float> chunk;
    juce::MidiBuffer midi;
    std::vector<float> traceStorage;
    VacilloAudioProcessor::ModulationTrace trace;
    std::optional<Quantiser> quantiser;
};
