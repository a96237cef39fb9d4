#pragma once

#include <cmath>

/** One-pole smoother of a control value; the first step after arming passes its input through. */
struct ParameterSmoother
{
    float process (float input) noexcept
    {
        const float output = isFirstSample ? input : glide (input, lastOutput, coefficient);
        isFirstSample = false;
        lastOutput = output;
        return output;
    }

    /** One step from `lastOutput` towards `input`: the whole arithmetic, also for callers that keep
        several smoothers side by side in vector lanes. */
    template <typename Value> static Value glide (Value input, Value lastOutput, Value coefficient) noexcept
    {
        return (1.0f - coefficient) * input + coefficient * lastOutput;
    }

    /** The feedback coefficient for a time constant, in double precision from the single-precision inputs. */
    static float coefficientFor (float timeConstantSeconds, float sampleRate) noexcept
    {
        return (float) std::exp (-1.0 / ((double) timeConstantSeconds * (double) sampleRate));
    }

    bool isFirstSample = false;
    float coefficient = 1.0f;
    float lastOutput = 0.0f;
};
