#include "RenderFixture.h"

#include <cmath>

namespace
{
constexpr double toneHz = 1000.0; // a whole number of cycles in the fixture's length
constexpr double toneSteps = 2.7; // peak level in steps of 16 bits: where rounding distorts most plainly
constexpr double stepsPerUnit = 32768.0;
constexpr int numHarmonics = 9; // the 2nd to the 10th

/** A sine a few steps of 16 bits high, the same in both channels. */
juce::AudioBuffer<float> makeQuietTone (int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> tone (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value =
            toneSteps / stepsPerUnit * std::sin (juce::MathConstants<double>::twoPi * toneHz * i / sampleRate);
        tone.setSample (0, i, (float) value);
        tone.setSample (1, i, (float) value);
    }

    return tone;
}

/** How the 16-bit output differs from the exact tone, in steps. */
struct QuantisationError
{
    double mean = 0.0;
    double rms = 0.0;
    double largestHarmonic = 0.0; // peak amplitude of the error at a harmonic of the tone

    QuantisationError (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& exact, double sampleRate)
    {
        const int numSamples = exact.getNumSamples();
        double sum = 0.0, sumOfSquares = 0.0;

        for (int c = 0; c < exact.getNumChannels(); ++c)
        {
            std::vector<double> error ((size_t) numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                error[(size_t) i] = ((double) output.getSample (c, i) - (double) exact.getSample (c, i)) * stepsPerUnit;
                sum += error[(size_t) i];
                sumOfSquares += error[(size_t) i] * error[(size_t) i];
            }

            for (int harmonic = 2; harmonic < 2 + numHarmonics; ++harmonic)
                largestHarmonic = std::max (largestHarmonic, getAmplitude (error, harmonic * toneHz / sampleRate));
        }

        const auto count = (double) (numSamples * exact.getNumChannels());
        mean = sum / count;
        rms = std::sqrt (sumOfSquares / count);
    }

    /** The amplitude of one frequency (in cycles per sample) in the signal, as one bin of a DFT. */
    static double getAmplitude (const std::vector<double>& signal, double frequency)
    {
        double real = 0.0, imaginary = 0.0;

        for (size_t i = 0; i < signal.size(); ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * (double) i;
            real += signal[i] * std::cos (phase);
            imaginary += signal[i] * std::sin (phase);
        }

        return 2.0 * std::hypot (real, imaginary) / (double) signal.size();
    }
};
} // namespace

/** A quiet tone passed through unchanged (amounts at zero) into 16-bit files, so that what differs from
    the tone is the quantisation alone. */
class RenderDitherTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        writeAudio ("tone.wav", makeQuietTone (numSamples, sampleRate));
    }

    juce::MemoryBlock renderTone (const juce::String& output, juce::StringArray options)
    {
        // Given later, the test's own options win over these.
        juce::StringArray arguments { "--pitch-amount", "0", "--dynamics-amount", "0", "--bits", "16" };
        arguments.addArray (options);
        arguments.addArray ({ "tone.wav", output });
        const auto run = render (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readBytes (file (output));
    }

    QuantisationError measure (const juce::String& output) const
    {
        return { readAudio (file (output)), makeQuietTone (numSamples, sampleRate), sampleRate };
    }
};

TEST_F (RenderDitherTest, DitherLeavesNoiseAtItsLevelAndNoHarmonics)
{
    renderTone ("dithered.wav", {});
    const auto error = measure ("dithered.wav");

    // TPDF of one step either way (variance 1/6) plus the rounding (1/12): half a step RMS, no offset.
    EXPECT_NEAR (error.rms, 0.5, 0.02);
    EXPECT_NEAR (error.mean, 0.0, 0.02);
    EXPECT_LT (error.largestHarmonic, 0.04);
}

TEST_F (RenderDitherTest, WithoutDitherTheNearestStepDistorts)
{
    renderTone ("plain.wav", { "--dither", "none" });
    const auto error = measure ("plain.wav");

    // The same measure finds the harmonics that rounding alone makes, with no offset and within half a step.
    EXPECT_GT (error.largestHarmonic, 0.08);
    EXPECT_NEAR (error.mean, 0.0, 0.02);
    EXPECT_LE (error.rms, 0.5);
}

TEST_F (RenderDitherTest, SameCommandGivesTheSameBytesAndTheSeedChangesThem)
{
    for (const auto* bits : { "16", "24" })
    {
        const auto first = renderTone ("first.wav", { "--seed", "3", "--bits", bits });

        EXPECT_EQ (renderTone ("again.wav", { "--seed", "3", "--bits", bits }), first) << bits;
        EXPECT_NE (renderTone ("other.wav", { "--seed", "4", "--bits", bits }), first) << bits;
    }
}

TEST_F (RenderDitherTest, BlockSizeDoesNotChangeTheDither)
{
    const auto reference = renderTone ("reference.wav", {});

    for (const auto* blockSize : { "1", "7", "65536" })
        EXPECT_EQ (renderTone ("out.wav", { "--block-size", blockSize }), reference) << blockSize;
}
