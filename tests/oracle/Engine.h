#pragma once

#include "DelayLine.h"
#include "Modulator.h"
#include "Smoother.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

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

    /** Converts a parameter only when its normalised value has changed; off, every sample. */
    bool cachePlainValues = false;

private:
    /** One float parameter and its last conversion. */
    struct Source
    {
        float read (bool useCache);

        juce::RangedAudioParameter* parameter;
        float normalised = -1.0f;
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
