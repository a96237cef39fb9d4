#pragma once

namespace oracle
{
/** One-pole smoother of a control value, as plain as it can be written. */
class Smoother
{
public:
    /** Sets the coefficient for a time constant at a single-precision rate, and arms the
        first-sample rule. */
    void prepare (float timeConstantSeconds, float sampleRate);

    float process (float input);

private:
    bool isFirstSample = false;
    float coefficient = 1.0f;
    float lastOutput = 0.0f;
};
} // namespace oracle
