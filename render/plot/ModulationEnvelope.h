#pragma once

#include "plugin/PluginProcessor.h"

#include <vector>

/** The lowest and highest delay and gain of each channel in each column of a plot, gathered block by
    block from the processor's modulation trace. All storage is taken up front, so gathering allocates
    nothing. */
class ModulationEnvelope
{
public:
    struct Range
    {
        float lowest = std::numeric_limits<float>::max();
        float highest = std::numeric_limits<float>::lowest();

        bool isEmpty() const noexcept { return lowest > highest; }
    };

    /** One column per `totalSamples / maximumColumns` samples, or one per sample for a shorter render. */
    ModulationEnvelope (int numChannels, juce::int64 totalSamples, int maximumColumns, double sampleRate);

    /** Takes the next `numSamples` samples of the trace (delays in samples, gains as factors). */
    void add (const VacilloAudioProcessor::ModulationTrace& trace, int numSamples) noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getNumColumns() const noexcept { return numColumns; }
    double getSampleRate() const noexcept { return sampleRate; }
    juce::int64 getTotalSamples() const noexcept { return totalSamples; }

    /** Delay in samples of one channel (0 left, 1 right) in one column. */
    const Range& getDelay (int channel, int column) const { return delay[(size_t) channel][(size_t) column]; }

    /** Gain factor of one channel in one column. */
    const Range& getGain (int channel, int column) const { return gain[(size_t) channel][(size_t) column]; }

private:
    static void include (Range& range, float value) noexcept;

    int numChannels;
    juce::int64 totalSamples;
    int numColumns;
    double sampleRate;
    juce::int64 position = 0;
    std::vector<std::vector<Range>> delay, gain;
};
