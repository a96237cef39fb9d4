#pragma once

#include "Pcg32.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

/** Turns float audio into the integer samples of a 16- or 24-bit file. Each sample is rounded to the
    nearest step of the depth, after TPDF dither of up to one step either way has been added when a seed
    is given, so that the rounding error is noise independent of the signal rather than distortion.

    The framework's writers take integers left-justified in 32 bits and drop the low bits by truncation;
    the values made here are whole steps, so the writer stores them exactly. All storage is taken up front.

    The dither is a function of the seed and the sample's position alone: frames are dithered in order,
    channel by channel within a frame, so the block size does not change the result. */
class Quantiser
{
public:
    /** For so many channels and blocks of up to `maximumBlockSize` samples. */
    Quantiser (int bitsPerSample, std::optional<uint32_t> ditherSeed, int numChannels, int maximumBlockSize);

    /** The first `numSamples` samples of each channel of `block` as integers for the writer, valid until
        the next call. NaN becomes silence; values beyond full scale are clipped. */
    const int* const* quantise (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

private:
    template <bool withDither> void quantiseAll (const float* const* input, int numChannels, int numSamples) noexcept;
    int quantiseSample (float sample, double noise) const noexcept;
    double nextDither() noexcept;

    const double stepsPerUnit; // half the number of steps of the depth
    const int stepSize;        // one step in the writer's left-justified integers
    const bool dither;
    Pcg32 random;
    std::vector<int> storage;
    std::vector<int*> channels;
};
