#pragma once

#include "DelayLine.h"
#include "Modulator.h"
#include "Smoother.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <limits>

namespace oracle
{
/** The whole signal path written out step by step, reading the six float parameters of a
    processor's tree. It draws from the C library's rand(), which `seed` restarts. */
class Engine
{
public:
    explicit Engine (juce::AudioProcessorValueTreeState& parameters);

    void seed (uint32_t value);
    void prepare (double sampleRate);

    /** Processes a block in place, as the processor does with these numbers of input and output
        channels. */
    void process (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs);

    /** On, converts a parameter only when its value has changed; off, on every sample. */
    bool cachePlainValues = false;

private:
    /** One float parameter and its last conversion. */
    struct Source
    {
        Source (juce::AudioProcessorValueTreeState& parameters, const char* id);
        float read (bool useCache);

        juce::AudioParameterFloat* parameter;
        float stored = std::numeric_limits<float>::quiet_NaN(); // converts on the first read
        float plain = 0.0f;
    };

    struct Path
    {
        float delay = 0.0f;
        float gain = 1.0f;
        float newer = 0.0f;
        float older = 0.0f;
    };

    void updateModulators();
    Path runPath (Modulator& pitch, Modulator& dynamics, DelayLine& line, float input);
    static float interpolate (const Path& path);

    Source pitchSpeed, pitchAmount, pitchStereo, dynamicsSpeed, dynamicsAmount, dynamicsStereo;
    Modulator dynamicsLeft, dynamicsRight, pitchLeft, pitchRight;
    Smoother pitchSpeedSmoother, pitchAmountSmoother, pitchStereoSmoother;
    Smoother dynamicsSpeedSmoother, dynamicsAmountSmoother, dynamicsStereoSmoother;
    DelayLine left, right;
    double rate = 44100.0;
};
} // namespace oracle
