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

    const auto* const* input = block.getArrayOfReadPointers();

    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c][i] = quantiseSample (input[c][i]);

    return channels.data();
}

int Quantiser::quantiseSample (float sample) noexcept
{
    // Drawn for every sample, NaN or not, so that one bad sample does not shift the dither of the rest.
    const double noise = dither ? nextDither() : 0.0;

    if (std::isnan (sample))
        return 0;

    const double steps = std::floor ((double) sample * stepsPerUnit + noise + 0.5);
    return (int) juce::jlimit (-stepsPerUnit, stepsPerUnit - 1.0, steps) * stepSize;
}

double Quantiser::nextDither() noexcept
{
    // The difference of two uniform values in [0, 1): triangular between -1 and 1 step.
    const double first = (double) random.next();
    const double second = (double) random.next();
    return (first - second) / randomRange;
}
