#pragma once

#include "ControlLanes.h"
#include "ParameterReader.h"
#include "ParameterSmoother.h"
#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The six float parameters as the signal path takes them: each read on every sample (a host may change it
    at any time), scaled to what the engine works in (percentages to 0 to 1) and smoothed by its own
    smoother. The six smoothers step side by side in vector lanes, a stretch of samples ahead of the rest of
    the path; their state goes back to them after each stretch. */
class SmoothedControls
{
public:
    static constexpr size_t numControls = ParameterTable::floats.size();
    using Smoothers = std::array<ParameterSmoother*, numControls>;

    /** Reads the tree's float parameters, in the parameter table's order, into these smoothers. */
    SmoothedControls (juce::AudioProcessorValueTreeState& tree, const Smoothers& smoothers);

    /** Gives each smoother its coefficient for the rate, and arms it: its next step passes its input through. */
    void prepare (float sampleRate);

    /** Reads and smooths the controls of the next `numSamples` samples into `values`. A sample whose controls
        are those of the sample before, with every smoother settled, is marked unchanged in `changed`, and its
        values are left as they were. */
    void readAhead (Controls* values, bool* changed, int numSamples);

private:
    Controls inputsFor (const std::array<float, numControls>& loaded);

    std::array<ParameterReader, numControls> readers;
    const std::array<const juce::AudioParameterFloat*, numControls> parameters;
    const Smoothers smoothers;

    /** Whether the smoothers' last step left every output as it was; armed smoothers step whatever it says. */
    bool isSettled = false;
};
