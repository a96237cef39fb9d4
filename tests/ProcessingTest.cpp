/*
 * Renders test signals through the processor and compares the result sample by sample with the
 * input, with another render or with a trace of the modulation. Settings and seed go in before the
 * prepare, and the blocks follow, so two processors treated alike must give the same output.
 * Blocks are processed in place, which is why tests that need the input afterwards copy it first.
 * Two tests at the top check the parameter smoother alone, since its glide would otherwise blur
 * what the settings do.
 */
#include "HostSimulation.h"
#include "ProcessorTestHelpers.h"
#include "plugin/dsp/ParameterSmoother.h"
#include "plugin/dsp/RandomGenerator.h"

#include <gtest/gtest.h>

namespace
{
// The channels are chosen separately for each buffer, so this can also compare left with right
// inside one buffer. A negative index from firstDifference means no sample differs.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channelA, int channelB)
{
    return firstDifference (a, channelA, b, channelB) < 0;
}

/** A stereo processor prepared at a rate, with a fixed seed. */
struct Prepared
{
    using Settings = std::initializer_list<std::pair<const char*, float>>;

    /** Settings in place before prepareToPlay, so they hold unsmoothed from the first sample. */
    explicit Prepared (double sampleRate = 48000.0, int channels = 2, uint32_t seed = 1, Settings settings = {})
    {
        for (const auto& [id, value] : settings)
            setPlain (processor, id, value);
        // The seed precedes the prepare here and in the tests that build their processor by hand,
        // so that equal arguments lead to equal random movements.
        processor.setRandomSeed (seed);
        prepareAsHost (processor, channels, sampleRate);
    }

    VacilloAudioProcessor processor;
};

/** A stereo buffer with the mono buffer's samples in both channels. */
juce::AudioBuffer<float> onBothChannels (const juce::AudioBuffer<float>& mono)
{
    // A new AudioBuffer's samples are uninitialised; the loop overwrites both channels over their
    // full length.
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, mono, 0, 0, mono.getNumSamples());
    return stereo;
}

} // namespace

TEST (Smoothing, CoefficientsAtCommonRates)
{
    struct Case
    {
        float sampleRate, fast, slow;
    };

    // The expected values are exp(-1 / (time * rate)). At 48000 Hz, 0.0025 s is 120 samples and
    // exp(-1/120) = 0.991701; 0.025 s is 1200 samples and exp(-1/1200) = 0.999167.
    for (const auto& c : { Case { 44100.0f, 0.99097073f, 0.99909335f }, Case { 48000.0f, 0.99170130f, 0.99916703f } })
    {
        EXPECT_FLOAT_EQ (ParameterSmoother::coefficientFor (0.0025f, c.sampleRate), c.fast) << c.sampleRate;
        EXPECT_FLOAT_EQ (ParameterSmoother::coefficientFor (0.025f, c.sampleRate), c.slow) << c.sampleRate;
    }
}

TEST (Smoothing, FirstSamplePassesThroughThenGlides)
{
    ParameterSmoother smoother;
    smoother.coefficient = ParameterSmoother::coefficientFor (0.0025f, 48000.0f);
    // The flag makes the next value the starting point. Without it the first output would glide
    // from whatever the smoother held before.
    smoother.isFirstSample = true;

    EXPECT_EQ (smoother.process (5.0f), 5.0f);
    EXPECT_FALSE (smoother.isFirstSample);

    // A step from 5 to 6 closes 1 - 1/e of the gap in one time constant (120 samples).
    float y = 0.0f;
    // Each call multiplies the remaining gap by about 0.9917. After 120 calls the gap of 1 has
    // shrunk to 0.368, so y is about 5.632.
    for (int i = 0; i < 120; ++i)
        y = smoother.process (6.0f);
    EXPECT_NEAR (y, 6.0f - std::exp (-1.0f), 1e-3f);
}

TEST (Processing, DefaultsPassTheFirstQuarterSecondThroughUnchanged)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        Prepared prepared (rate);
        const int quarter = (int) (rate * 0.25);
        // One second more than the quarter, so the second comparison stays inside the buffer: at
        // 48000 Hz it covers samples 12010 to 36009 of 60000.
        auto buffer = makeInput (2, quarter + (int) rate);
        const auto input = buffer;

        processInBlocks (prepared.processor, buffer, { 512 });

        for (int c = 0; c < 2; ++c)
        {
            // memcmp compares bits, so even a zero that changed its sign would fail.
            EXPECT_EQ (
                std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), sizeof (float) * (size_t) quarter),
                0);
            // Asks for a difference somewhere in this half second, not at every sample. The start
            // is 10 samples late to keep clear of the exact moment the modulation sets in.
            EXPECT_NE (std::memcmp (buffer.getReadPointer (c, quarter + 10), input.getReadPointer (c, quarter + 10),
                                    sizeof (float) * (size_t) (rate * 0.5)),
                       0);
        }
    }
}

TEST (Processing, ZeroAmountsLeaveTheSignalUntouched)
{
    // The fast pitch speed stays in place on purpose: the modulators have movements to make, and
    // the zero amounts alone must keep them out of the signal.
    Prepared prepared (48000.0, 2, 1,
                       { { "pitch amount", 0.0f }, { "dynamics amount", 0.0f }, { "pitch speed", 20.0f } });

    auto buffer = makeInput (2, 48000 * 3);
    const auto input = buffer;
    processInBlocks (prepared.processor, buffer, { 480 });

    EXPECT_TRUE (identical (buffer, input, 0, 0));
    EXPECT_TRUE (identical (buffer, input, 1, 1));
}

TEST (Processing, OutputDoesNotDependOnTheBlockSplit)
{
    // Builds a new processor for every split, with the same seed and input, so the block sizes are
    // the only thing that varies.
    auto render = [] (const std::vector<int>& sizes)
    {
        Prepared prepared (44100.0, 2, 99, { { "pitch speed", 7.0f }, { "dynamics speed", 13.0f } });
        auto buffer = makeInput (2, 44100 * 2);
        processInBlocks (prepared.processor, buffer, sizes);
        return buffer;
    };

    const auto reference = render ({ 512 });

    // Single samples, a mixture of short and long blocks, and the whole run of 88200 samples at
    // once. State that advanced per block instead of per sample would differ between them.
    for (const auto& sizes : std::vector<std::vector<int>> { { 1 }, { 7, 333, 1, 4096 }, { 44100 * 2 } })
    {
        const auto other = render (sizes);
        EXPECT_TRUE (identical (reference, other, 0, 0) && identical (reference, other, 1, 1)) << sizes.size();
    }
}

TEST (Processing, SameSeedSameOutputOtherSeedOtherOutput)
{
    auto render = [] (uint32_t seed)
    {
        Prepared prepared (48000.0, 2, seed);
        auto buffer = makeInput (2, 48000);
        processInBlocks (prepared.processor, buffer, { 256 });
        return buffer;
    };

    const auto first = render (5);
    EXPECT_TRUE (identical (first, render (5), 0, 0));
    // Guards the check above it: if the seed had no effect, equal outputs for equal seeds would
    // prove nothing.
    EXPECT_FALSE (identical (first, render (6), 0, 0));
}

TEST (Processing, ZeroStereoLinksBothChannels)
{
    Prepared prepared (48000.0, 2, 1,
                       { { "pitch stereo", 0.0f }, { "dynamics stereo", 0.0f }, { "pitch amount", 100.0f } });

    auto buffer = makeInput (1, 48000 * 2);
    // The true keeps the first channel's samples while the second is added. Both channels then
    // carry the same signal, so a difference in the output can come only from unequal modulation.
    buffer.setSize (2, buffer.getNumSamples(), true);
    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    processInBlocks (prepared.processor, buffer, { 512 });

    EXPECT_TRUE (identical (buffer, buffer, 0, 1));
}

TEST (Processing, MonoGivesTheLeftPathOfTheSameSignalInStereo)
{
    // Both use seed 3 and default settings, so the channel count is the only difference between
    // the two.
    Prepared mono (48000.0, 1, 3);
    Prepared stereo (48000.0, 2, 3);

    auto monoBuffer = makeInput (1, 48000 * 2);
    auto stereoBuffer = onBothChannels (monoBuffer);

    processInBlocks (mono.processor, monoBuffer, { 512 });
    processInBlocks (stereo.processor, stereoBuffer, { 512 });

    EXPECT_TRUE (identical (monoBuffer, stereoBuffer, 0, 0));
}

TEST (Processing, ExtraOutputsAlternateLeftAndRight)
{
    auto render = [] (int numOutputs)
    {
        // The plain processor refuses anything but mono and stereo, so five outputs need this
        // subclass.
        AnyLayoutProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (numOutputs));
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.setRandomSeed (8);
        processor.prepareToPlay (48000.0, 512);

        // Input and output share the buffer, so it needs as many channels as the larger of the two
        // counts.
        auto buffer = makeInput (std::max (2, numOutputs), 48000);
        processInBlocks (processor, buffer, { 512 });
        return buffer;
    };

    const auto stereo = render (2);
    const auto wide = render (5);

    // Outputs 0, 2 and 4 must match the left channel of the stereo render, outputs 1 and 3 the
    // right.
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE (identical (wide, stereo, c, c % 2)) << c;
}

TEST (Processing, EmptyBlocksAndBlocksWithoutChannelsChangeNothing)
{
    auto buffer = makeInput (2, 48000);
    // Copied before either render, so both processors start from the same input.
    auto reference = buffer;
    {
        Prepared plain;
        processInBlocks (plain.processor, reference, { 512 });
    }

    // Between the ordinary blocks, blocks of no samples and blocks of no channels: no smoother,
    // modulator or line may move for them.
    Prepared prepared;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> noSamples (2, 0);
    juce::AudioBuffer<float> noChannels (0, 64);
    forEachBlock (buffer, { 512 },
                  [&] (juce::AudioBuffer<float>& block, int)
                  {
                      // The run has 94 blocks. If the modulators advanced for the block without
                      // channels, they would be 94 * 64 = 6016 samples ahead by the end, and the
                      // outputs would differ.
                      prepared.processor.processBlock (noSamples, midi);
                      prepared.processor.processBlock (noChannels, midi);
                      prepared.processor.processBlock (block, midi);
                  });

    EXPECT_TRUE (identical (buffer, reference, 0, 0));
    EXPECT_TRUE (identical (buffer, reference, 1, 1));
}

TEST (Processing, NoInputChannelGivesSilence)
{
    AnyLayoutProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    // Makes sure the layout really leaves no input channel, or the silence below would be tested
    // on the wrong case.
    ASSERT_EQ (processor.getTotalNumInputChannels(), 0);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // Filled with signal on purpose: the processor has to overwrite it, and simply leaving the
    // buffer alone fails.
    auto buffer = makeInput (2, 4800);
    processInBlocks (processor, buffer, { 512 });

    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
}

TEST (Processing, FullDepthAt44100ReadsTheOldestSampleWithoutWarning)
{
    // Seed 247's first draw, the pitch leader's first target, is 0.99993. At full depth the delay
    // then passes 881 samples, so its older neighbour lies 882 samples back: the oldest sample that
    // the 884-sample lines at 44100 Hz hold without warning.
    constexpr uint32_t seed = 247;
    // Confirms that the seed still gives the draw the test is built on. The full delay is 0.02 s,
    // or 882 samples, so a draw above 881 / 882 = 0.99887 is needed; 0.99993 gives about 881.94.
    ASSERT_GT ((float) RandomGenerator (seed).next() * 0x1p-31f, 881.0f / 882.0f);

    Prepared prepared (44100.0, 2, seed, { { "pitch amount", 100.0f }, { "pitch speed", 20.0f } });
    constexpr int numSamples = 44100 / 16; // the flat first movement and the whole second one
    std::vector<float> delays[2], gains[2];
    VacilloAudioProcessor::ModulationTrace trace;
    // The vectors get their full size before their addresses go into the trace, because a later
    // resize could move the memory the processor writes to.
    for (int c = 0; c < 2; ++c)
    {
        delays[c].resize (numSamples);
        gains[c].resize (numSamples);
        trace.delay[c] = delays[c].data();
        trace.gain[c] = gains[c].data();
    }
    trace.capacity = numSamples;
    // The processor holds only a pointer, so the trace and its vectors must outlive the processing
    // below.
    prepared.processor.modulationTrace = &trace;

    auto buffer = makeInput (2, numSamples);
    // Warnings are printed to standard output, so the capture has to begin before the first block.
    testing::internal::CaptureStdout();
    processInBlocks (prepared.processor, buffer, { numSamples });

    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    const float deepest = *std::max_element (delays[0].begin(), delays[0].end());
    // Shows that the run really went as deep as intended. Without it, the absence of a warning
    // could just mean that the oldest sample was never read.
    EXPECT_GT (deepest, 881.0f);
    EXPECT_LE (deepest, 882.0f);
}

// Mono runs the left path only, yet the right modulators keep time: a processor switched from mono to stereo
// goes on exactly as one that ran in stereo all along, and the left channel is the same bits in both.
TEST (Processing, StereoAfterMonoGoesOnAsIfItHadRunInStereo)
{
    const Prepared::Settings busy { { "pitch speed", 7.0f },      { "pitch amount", 60.0f },
                                    { "pitch stereo", 30.0f },    { "dynamics speed", 13.0f },
                                    { "dynamics amount", 75.0f }, { "dynamics stereo", 80.0f } };
    Prepared mono (48000.0, 1, 5, busy);
    Prepared stereo (48000.0, 2, 5, busy);

    // 30011 is 58 * 512 + 315, so the last block is a short one and the switch does not come at a
    // multiple of the block size.
    auto monoBuffer = makeInput (1, 30011);
    auto stereoBuffer = onBothChannels (monoBuffer);

    processInBlocks (mono.processor, monoBuffer, { 512 });
    processInBlocks (stereo.processor, stereoBuffer, { 512 });
    EXPECT_TRUE (identical (monoBuffer, stereoBuffer, 0, 0));

    // Both processors go through the same prepare, with no new seed, so whatever it resets is
    // reset in both and only the state left by the first run can set them apart.
    for (auto* processor : { &mono.processor, &stereo.processor })
        prepareAsHost (*processor, 2, 48000.0);

    auto afterMono = makeInput (2, 48000, 3);
    auto afterStereo = afterMono;
    processInBlocks (mono.processor, afterMono, { 512 });
    processInBlocks (stereo.processor, afterStereo, { 512 });

    // Channel 1 is the telling one: right modulators that had stood still during the mono run
    // would be behind here.
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (identical (afterMono, afterStereo, c, c)) << "channel " << c;
}
