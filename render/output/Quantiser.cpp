#include "Quantiser.h"

#include <cmath>

namespace
{
constexpr double randomRange = 4294967296.0; // the generator's 32-bit outputs
}

Quantiser::Quantiser (int bitsPerSample, std::optional<uint32_t> ditherSeed, int numChannels, int maximumBlockSize)
    : stepsPerUnit (std::ldexp (1.0, bitsPerSample - 1)), stepSize (1 << (32 - bitsPerSample)),
      dither (ditherSeed.has_value()), random (ditherSeed.value_or (0)),
      storage ((size_t) (numChannels * maximumBlockSize)),
      channels ((size_t) numChannels + 1, nullptr) // null-terminated, as the writers expect
{
    jassert (bitsPerSample > 1 && bitsPerSample < 32);

    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = storage.data() + c * maximumBlockSize;
}

const int* const* Quantiser::quantise (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const auto numChannels = (int) channels.size() - 1;
    jassert (block.getNumChannels() == numChannels && numSamples <= (int) storage.size() / juce::jmax (1, numChannels));

    if (dither)
        quantiseAll<true> (block.getArrayOfReadPointers(), numChannels, numSamples);
    else
        quantiseAll<false> (block.getArrayOfReadPointers(), numChannels, numSamples);

    return channels.data();
}

template <bool withDither>
void Quantiser::quantiseAll (const float* const* input, int numChannels, int numSamples) noexcept
{
    // Drawn for every sample, NaN or not, so that one bad sample does not shift the dither of the rest.
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c][i] = quantiseSample (input[c][i], withDither ? nextDither() : 0.0);
}

int Quantiser::quantiseSample (float sample, double noise) const noexcept
{
    if (std::isnan (sample))
        return 0;

    // The nearest step, clipped to the depth. The level is limited to a step beyond either end first, which
    // clips the same, so that it converts to an integer; the conversion truncates, and the floor follows.
    const double level =
        juce::jlimit (-stepsPerUnit - 1.0, stepsPerUnit + 1.0, (double) sample * stepsPerUnit + noise + 0.5);
    auto steps = (int) level;

    if ((double) steps > level)
        --steps;

    return juce::jlimit ((int) -stepsPerUnit, (int) stepsPerUnit - 1, steps) * stepSize;
}

double Quantiser::nextDither() noexcept
{
    // The difference of two uniform values in [0, 1): triangular between -1 and 1 step.
    const double first = (double) random.next();
    const double second = (double) random.next();
    return (first - second) / randomRange;
}
