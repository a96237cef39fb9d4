#pragma once

#include "plugin/PluginProcessor.h"

/** Prepares a processor the way a host does before playback: layout, rate, block size. */
inline void prepareAsHost (juce::AudioProcessor& processor, int channels, double sampleRate, int blockSize = 512)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}
