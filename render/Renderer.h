#pragma once

#include "ModulationEnvelope.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Runs the processor over a whole source, block by block, as a host renders offline. Everything the
    loop needs is allocated before it starts. */
class Renderer
{
public:
    Renderer (VacilloAudioProcessor& processor, int blockSize);

    /** Processes all of `source` (mono or stereo) into `destination`, recording the modulation into
        `envelope` when one is given. */
    juce::Result render (juce::AudioFormatReader& source, juce::AudioFormatWriter& destination,
                         ModulationEnvelope* envelope);

    /** Called after each block with the fraction of the source done. */
    std::function<void (double)> onProgress;

private:
    juce::Result prepare (const juce::AudioFormatReader& source);
    juce::Result processAll (juce::AudioFormatReader& source, juce::AudioFormatWriter& destination,
                             ModulationEnvelope* envelope);

    VacilloAudioProcessor& processor;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> traceStorage;
    VacilloAudioProcessor::ModulationTrace trace;
};
