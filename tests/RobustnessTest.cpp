#include "ExpectedAssertions.h"
#include "HostSimulation.h"
#include "ProcessorTestHelpers.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** A stereo processor with every modulation at full depth, so bad values reach every read. */
struct Harness
{
    explicit Harness (double rate = 48000.0)
    {
        for (const char* id : { "pitch amount", "pitch stereo", "dynamics amount", "dynamics stereo" })
            setPlain (processor, id, 100.0f);
        for (const char* id : { "pitch speed", "dynamics speed" })
            setPlain (processor, id, 20.0f);
        prepare (rate);
    }

    void prepare (double rate) { prepareAsHost (processor, 2, rate); }

    /** Processes a block of a constant or a sine; returns the block. */
    juce::AudioBuffer<float> process (int numSamples, float constant = 0.0f, bool sine = true, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, sine ? 0.5f * std::sin (0.03f * (float) (phase + i)) : constant);
        phase += numSamples;

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    static bool allFiniteFrom (const juce::AudioBuffer<float>& buffer, int start)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = start; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    VacilloAudioProcessor processor;
    int phase = 0;
};
} // namespace

TEST (Robustness, RecoversWithin20msOfNonFiniteInput)
{
    for (float bad : { notANumber, infinity, -infinity })
    {
        Harness harness;
        harness.process (48000); // past the first movement, so the delay wanders
        harness.process (100, bad, false);

        // The delay line holds at most 20 ms, plus one sample for the interpolation's older read.
        const int recovery = 960 + 1;
        const auto after = harness.process (4800);
        EXPECT_TRUE (Harness::allFiniteFrom (after, recovery)) << bad;
    }
}

TEST (Robustness, NonFiniteParameterValuesKeepTheLastFiniteValue)
{
    Harness harness;
    harness.process (24000);

    // The framework's range conversions assert on values outside 0 to 1, which is what this host sends.
    const ExpectedAssertions hostValuesOutOfRange ("juce_NormalisableRange.h");

    for (float bad : { notANumber, infinity, -infinity })
    {
        for (auto* parameter : harness.processor.getParameters())
            parameter->setValue (bad);

        const auto block = harness.process (4800);
        EXPECT_TRUE (Harness::allFiniteFrom (block, 0)) << bad;
    }

    // Once valid values come back they are followed again.
    for (auto* parameter : harness.processor.getParameters())
        parameter->setValue (0.0f);
    harness.process (4800);
    const auto settled = harness.process (4800);
    EXPECT_TRUE (Harness::allFiniteFrom (settled, 0));
}

TEST (Robustness, EveryRateFrom1kHzTo1MHzIsProcessed)
{
    for (double rate :
         { 1000.0, 8000.0, 11025.0, 22050.0, 44056.0, 44100.0, 88200.0, 176400.0, 192000.0, 384000.0, 768000.0, 1.0e6 })
    {
        Harness harness (rate);
        testing::internal::CaptureStdout();
        const auto block = harness.process ((int) rate);
        testing::internal::GetCapturedStdout(); // reads past a fractional line end may warn; that is all

        EXPECT_TRUE (Harness::allFiniteFrom (block, 0)) << rate;
        const float magnitude = block.getMagnitude (0, block.getNumSamples());
        EXPECT_GT (magnitude, 0.0f) << rate;
        EXPECT_LE (magnitude, 0.5f) << rate;
    }
}

TEST (Robustness, OtherRatesLeaveTheProcessorSilentUntilAUsableOne)
{
    // A tiny rate once made the modulators' clock step infinite and the delay reads spin for seconds.
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1.0e-40, 999.0, 1.000001e6, 1.0e12 })
    {
        Harness harness (rate);
        EXPECT_EQ (harness.process (512).getMagnitude (0, 512), 0.0f) << rate;

        // Back to a real rate, everything works again; a refused rate after it silences it again.
        harness.prepare (48000.0);
        const auto working = harness.process (4800);
        EXPECT_TRUE (Harness::allFiniteFrom (working, 0)) << rate;
        EXPECT_GT (working.getMagnitude (0, 4800), 0.0f) << rate;

        harness.prepare (rate);
        EXPECT_EQ (harness.process (512).getMagnitude (0, 512), 0.0f) << rate;
    }
}

TEST (Robustness, TheRatePrepareToPlayAcceptedHoldsWithoutTheHostsRateDetails)
{
    // A host may call prepareToPlay without ever setting the processor's rate details.
    Harness reported;
    Harness unreported;
    unreported.processor.setRateAndBufferSizeDetails (0.0, 0);
    unreported.processor.prepareToPlay (48000.0, 512);
    reported.processor.setRandomSeed (3);
    unreported.processor.setRandomSeed (3);

    const auto expected = reported.process (48000);
    const auto actual = unreported.process (48000);

    EXPECT_GT (actual.getMagnitude (0, 48000), 0.0f);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (actual.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * 48000), 0);
}

TEST (Robustness, TinyAndHugeBlocks)
{
    Harness harness;
    harness.process (0);

    for (int i = 0; i < 2000; ++i)
        EXPECT_TRUE (Harness::allFiniteFrom (harness.process (1), 0));

    const auto huge = harness.process (65536);
    EXPECT_TRUE (Harness::allFiniteFrom (huge, 0));
    EXPECT_LE (huge.getMagnitude (0, huge.getNumSamples()), 0.5f);
}

TEST (Robustness, BufferWiderThanTheLayoutLeavesExtraChannelsAlone)
{
    Harness harness;
    auto wide = harness.process (4800, 0.0f, true, 6);

    for (int c = 2; c < 6; ++c)
        for (int i = 0; i < wide.getNumSamples(); ++i)
            ASSERT_EQ (wide.getSample (c, i), 0.5f * std::sin (0.03f * (float) i)) << c;
}
