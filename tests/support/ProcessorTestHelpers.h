#pragma once

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

/** Lets a test put the engine behind layouts a host can never choose. */
struct AnyLayoutProcessor : VacilloAudioProcessor
{
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

/** Sets a float parameter to a plain value, as a host's automation does. */
inline void setPlain (VacilloAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterTree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Busy input: a different sine on each channel plus noise. */
inline juce::AudioBuffer<float> makeInput (int numChannels, int numSamples, uint32_t seed = 17)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.4f * std::sin (0.01f * (float) (i * (c + 1))) + noise (engine));

    return buffer;
}

/** Calls process (block) over the buffer in blocks whose sizes repeat from the list; a zero size
    gives an empty block. */
template <typename Process>
void forEachBlock (juce::AudioBuffer<float>& buffer, const std::vector<int>& sizes, Process&& process)
{
    size_t next = 0;

    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int size = std::min (sizes[next++ % sizes.size()], buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, size);
        process (block, start);
        start += size;
    }
}

inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                             const std::vector<int>& sizes)
{
    juce::MidiBuffer midi;
    forEachBlock (buffer, sizes, [&] (juce::AudioBuffer<float>& block, int) { processor.processBlock (block, midi); });
}

/** The first sample at which two channels differ in any bit, or -1. */
inline int firstDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b,
                            int channelB)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::memcmp (a.getReadPointer (channelA, i), b.getReadPointer (channelB, i), sizeof (float)) != 0)
            return i;
    return -1;
}
