#pragma once

/** One-pole smoother of a control value; the first step after arming passes its input through. */
struct ParameterSmoother
{
    float process (float input) noexcept
    {
        if (isFirstSample)
        {
            isFirstSample = false;
            lastOutput = input;
        }
        else
        {
            lastOutput = (1.0f - coefficient) * input + coefficient * lastOutput;
        }

        return lastOutput;
    }

    bool isFirstSample = false;
    float coefficient = 1.0f;
    float lastOutput = 0.0f;
};
