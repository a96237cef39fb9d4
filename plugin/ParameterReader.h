#pragma once

#include "SameBits.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** Reads a float parameter's plain value on the audio thread. The value is the parameter's
    convertFrom0to1 (getValue()); since both conversions cost a pow or a log, it is recomputed only
    when the parameter's stored value has changed. The stored value is loaded once per read and that
    very value is converted: a second load could see another thread's next change, and the plain value
    would then belong to a value that is no longer the one remembered. A non-finite value (a host
    writing NaN or infinity) is never passed on: the last finite value stays. */
class ParameterReader
{
public:
    explicit ParameterReader (juce::AudioParameterFloat& parameterToRead)
        : parameter (parameterToRead), stored (parameter.get()), plain (convert (stored))
    {
    }

    float read() noexcept
    {
        const float current = parameter.get();

        if (! haveSameBits (current, stored))
        {
            stored = current;
            const float converted = convert (current);

            if (std::isfinite (converted))
                plain = converted;
        }

        return plain;
    }

    /** Whether the parameter still holds the value of the last read, which read() would return again. */
    bool isUnchanged() const noexcept { return haveSameBits (parameter.get(), stored); }

private:
    /** What convertFrom0to1 (getValue()) gives while the parameter holds `value`: getValue() is
        convertTo0to1 of the stored value. */
    float convert (float value) const noexcept
    {
        const juce::RangedAudioParameter& ranged = parameter;
        return ranged.convertFrom0to1 (ranged.convertTo0to1 (value));
    }

    juce::AudioParameterFloat& parameter;
    float stored;
    float plain;
};
