#include "output/Quantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float step16 = 1.0f / 32768.0f;

/** The step each sample of a constant block comes out at, in the writer's left-justified integers
    shifted back down to the depth. */
std::vector<int> quantiseConstant (Quantiser& quantiser, int bitsPerSample, float value, int numSamples)
{
    juce::AudioBuffer<float> block (1, numSamples);
    block.clear();

    for (int i = 0; i < numSamples; ++i)
        block.setSample (0, i, value);

    const auto* samples = quantiser.quantise (block, numSamples)[0];
    std::vector<int> steps;

    for (int i = 0; i < numSamples; ++i)
    {
        // Nothing may sit below the depth's lowest bit, or the writer's truncation would change it.
        EXPECT_EQ (samples[i] % (1 << (32 - bitsPerSample)), 0) << samples[i];
        steps.push_back (samples[i] / (1 << (32 - bitsPerSample)));
    }

    return steps;
}

double average (const std::vector<int>& values)
{
    double sum = 0.0;

    for (auto value : values)
        sum += value;

    return sum / (double) values.size();
}
} // namespace

TEST (QuantiserTest, WithoutDitherRoundsToTheNearestStepAndClips)
{
    struct Case
    {
        int bits;
        float value;
        int expectedStep;
    };

    const auto infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 16, 0.0f, 0 },
        { 16, step16, 1 },
        { 16, 0.49f * step16, 0 },
        { 16, 0.5f * step16, 1 },
        { 16, -0.5f * step16, 0 },
        { 16, -0.51f * step16, -1 },
        { 16, -1.0f, -32768 },
        { 16, 1.0f, 32767 },
        { 16, 2.0f, 32767 },
        { 16, -2.0f, -32768 },
        { 16, infinity, 32767 },
        { 16, -infinity, -32768 },
        { 16, std::numeric_limits<float>::quiet_NaN(), 0 },
        { 24, 1.0f, 8388607 },
        { 24, -1.0f, -8388608 },
        { 24, 3.0f / 8388608.0f, 3 },
    };

    for (const auto& c : cases)
    {
        Quantiser quantiser (c.bits, std::nullopt, 1, 1);
        EXPECT_EQ (quantiseConstant (quantiser, c.bits, c.value, 1).front(), c.expectedStep)
            << c.bits << " bits, " << c.value;
    }
}

TEST (QuantiserTest, DitherKeepsTheAverageOfALevelBetweenSteps)
{
    constexpr int numSamples = 100000;
    Quantiser plain (16, std::nullopt, 1, numSamples);
    Quantiser dithered (16, 1u, 1, numSamples);

    // Rounding alone loses a quarter step; with dither it lives on in the average.
    EXPECT_EQ (average (quantiseConstant (plain, 16, 0.25f * step16, numSamples)), 0.0);
    EXPECT_NEAR (average (quantiseConstant (dithered, 16, 0.25f * step16, numSamples)), 0.25, 0.01);
}

TEST (QuantiserTest, DitheredFullScaleStaysInRange)
{
    constexpr int numSamples = 10000;

    for (const auto level : { 1.0f, -1.0f })
    {
        Quantiser quantiser (16, 7u, 1, numSamples);
        const auto steps = quantiseConstant (quantiser, 16, level, numSamples);
        const auto [lowest, highest] = std::minmax_element (steps.begin(), steps.end());

        EXPECT_GE (*lowest, -32768) << level;
        EXPECT_LE (*highest, 32767) << level;
        EXPECT_LT (*highest - *lowest, 3) << level;
    }
}

TEST (QuantiserTest, ChannelsGetDitherOfTheirOwn)
{
    constexpr int numSamples = 1000;
    Quantiser quantiser (16, 1u, 2, numSamples);
    juce::AudioBuffer<float> silence (2, numSamples);
    silence.clear();

    const auto* const* samples = quantiser.quantise (silence, numSamples);
    int differing = 0;

    for (int i = 0; i < numSamples; ++i)
        differing += samples[0][i] != samples[1][i] ? 1 : 0;

    EXPECT_GT (differing, numSamples / 4);
    EXPECT_EQ (samples[2], nullptr);
}

TEST (Pcg32Test, GivesTheReferenceImplementationsSequence)
{
    // pcg32_srandom_r (&rng, 42, 54) in O'Neill's minimal C implementation, then pcg32_random_r.
    Pcg32 random (42u, 54u);

    for (const uint32_t expected : { 0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu })
        EXPECT_EQ (random.next(), expected);
}

TEST (QuantiserTest, DitherIsTwoDrawsPerSampleFrameByFrame)
{
    // Written out step by step: for each frame, for each channel, the difference of the seed's next two
    // 32-bit numbers as a fraction of a step, then rounding to the nearest step, clipped to the depth.
    constexpr int numSamples = 300;
    constexpr uint32_t seed = 5;
    juce::AudioBuffer<float> block (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, (float) std::sin (0.01 * (i + 1) * (c + 2)) * (i < 200 ? 0.9f : 1.5f));

    for (const int bits : { 16, 24 })
    {
        Quantiser quantiser (bits, seed, 2, numSamples);
        const auto* const* samples = quantiser.quantise (block, numSamples);
        Pcg32 random (seed);
        const double steps = std::pow (2.0, bits - 1);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const double first = random.next() / 4294967296.0;
                const double second = random.next() / 4294967296.0;
                const double rounded = std::floor ((double) block.getSample (c, i) * steps + (first - second) + 0.5);
                const double expected = std::min (steps - 1.0, std::max (-steps, rounded));
                ASSERT_EQ (samples[c][i], (int) expected * (1 << (32 - bits))) << bits << " bits, frame " << i;
            }
        }
    }
}
