/*
 * Eases a value towards its input by mixing each input with the previous output. prepare comes
 * first: it sets the mix and lets the next input through unchanged.
 */
#include "Smoother.h"

#include <cmath>

namespace oracle
{
void Smoother::prepare (float timeConstantSeconds, float sampleRate)
{
    const double product = (double) timeConstantSeconds * (double) sampleRate;
    // 0.0025 s at 44100 Hz gives exp (-1 / 110.25), about 0.991.
    const double quotient = -1.0 / product;
    coefficient = (float) std::exp (quotient);
    isFirstSample = true;
}

float Smoother::process (float input)
{
    float output;

    if (isFirstSample)
    {
        isFirstSample = false;
        output = input;
    }
    else
    {
        const float inputWeight = 1.0f - coefficient;
        const float fromInput = inputWeight * input;
        const float fromPast = coefficient * lastOutput;
        output = fromInput + fromPast;
    }

    lastOutput = output;
    return output;
}
} // namespace oracle
