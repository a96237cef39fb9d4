#pragma once

#include "SameBits.h"

#include <cmath>

/** One-pole smoother of a control value; the first step after arming passes its input through. */
struct ParameterSmoother
{
    float process (float input) noexcept
    {
        if (isFirstSample)
        {
            isFirstSample = false;
            isSettled = false;
            lastOutput = input;
        }
        else if (! isSettled || ! haveSameBits (input, lastInput))
        {
            const float output = (1.0f - coefficient) * input + coefficient * lastOutput;
            // A step that left the output as it was will do so again for as long as the input holds.
            isSettled = haveSameBits (output, lastOutput);
            lastOutput = output;
        }

        lastInput = input;
        return lastOutput;
    }

    /** Whether process() of the last input would return the last output again, and change nothing. */
    bool isHolding() const noexcept { return isSettled && ! isFirstSample; }

    /** The feedback coefficient for a time constant, in double precision from the single-precision inputs. */
    static float coefficientFor (float timeConstantSeconds, float sampleRate) noexcept
    {
        return (float) std::exp (-1.0 / ((double) timeConstantSeconds * (double) sampleRate));
    }

    bool isFirstSample = false;
    float coefficient = 1.0f;
    float lastOutput = 0.0f;

private:
    // Valid only while `coefficient` holds, which changes only together with isFirstSample.
    bool isSettled = false;
    float lastInput = 0.0f;
};
