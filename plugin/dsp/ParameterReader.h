#pragma once

#include "SameBits.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** Reads a float parameter's plain value on the audio thread. The value is the parameter's
    convertFrom0to1 (getValue()); since both conversions cost a pow or a log, it is recomputed only
    when the parameter's stored value has changed. The caller loads the stored value once and asks for
    the plain value of that very value: a second load could see another thread's next change, and the
    plain value would then belong to a value that is no longer the one remembered. A non-finite value
    (a host writing NaN or infinity) is never passed on: the last finite value stays. */
class ParameterReader
{
public:
    explicit ParameterReader (juce::AudioParameterFloat& parameterToRead)
        : parameter (parameterToRead), stored (parameter.get()), plain (convert (stored))
    {
    }

    /** The stored value that plainValueOf last saw. */
    float lastLoaded() const noexcept { return stored; }

    /** The plain value for a stored value the caller has just loaded from `parameter`. */
    float plainValueOf (float loaded) noexcept
    {
        if (! haveSameBits (loaded, stored))
        {
            stored = loaded;
            const float converted = convert (loaded);

            if (std::isfinite (converted))
                plain = converted;
        }

        return plain;
    }

    /** Whose stored value is read: get() loads it, atomically. */
    const juce::AudioParameterFloat& parameter;

private:
    /** What convertFrom0to1 (getValue()) gives while the parameter holds `value`: getValue() is
        convertTo0to1 of the stored value. */
    float convert (float value) const noexcept
    {
        const juce::RangedAudioParameter& ranged = parameter;
        return ranged.convertFrom0to1 (ranged.convertTo0to1 (value));
    }

    float stored;
    float plain;
};
