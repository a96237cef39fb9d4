#pragma once

#include "SameBits.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** Reads a float parameter's plain value on the audio thread. The value is the parameter's
    convertFrom0to1 (getValue()); since both conversions cost a pow or a log, it is recomputed only
    when the parameter's stored value has changed. A non-finite value (a host writing NaN or
    infinity) is never passed on: the last finite value stays. */
class ParameterReader
{
public:
    explicit ParameterReader (juce::AudioParameterFloat& parameterToRead)
        : parameter (parameterToRead), stored (parameter.get()), plain (convert())
    {
    }

    float read() noexcept
    {
        const float current = parameter.get();

        if (! haveSameBits (current, stored))
        {
            stored = current;
            const float converted = convert();

            if (std::isfinite (converted))
                plain = converted;
        }

        return plain;
    }

private:
    float convert() const noexcept
    {
        const juce::RangedAudioParameter& ranged = parameter;
        return ranged.convertFrom0to1 (ranged.getValue());
    }

    juce::AudioParameterFloat& parameter;
    float stored;
    float plain;
};
