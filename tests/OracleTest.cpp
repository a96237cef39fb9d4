// The processor against the plain transcription of its signal path in tests/oracle: every case must
// give the same output bits and the same warning lines from both.

#include "ProcessorTestHelpers.h"
#include "oracle/Engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

struct Case
{
    const char* name;
    double rate;
    int inputs, outputs;
    Settings settings; // in place before prepareToPlay
    std::vector<int> blockSizes;
    double seconds = 3.0;
    uint32_t seed = 1;
    bool automateEveryBlock = false;
    Settings stepChange = {}; // at a third of the run
    bool loadStateMidRun = false;
    double rateMidRun = 0.0; // prepareToPlay again at this rate, half-way; 0 for never
    bool warns = false;
    bool nonFiniteInput = false; // a few infinities and NaNs among the input samples
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

const Settings fullDepth { { "pitch speed", 20.0f },    { "pitch amount", 100.0f },    { "pitch stereo", 100.0f },
                           { "dynamics speed", 20.0f }, { "dynamics amount", 100.0f }, { "dynamics stereo", 100.0f } };

const Settings slowAndLinked { { "pitch speed", 0.1f },    { "pitch amount", 100.0f },    { "pitch stereo", 0.0f },
                               { "dynamics speed", 0.1f }, { "dynamics amount", 100.0f }, { "dynamics stereo", 0.0f } };

const Settings stillAndFast { { "pitch speed", 20.0f },    { "pitch amount", 0.0f },    { "pitch stereo", 0.0f },
                              { "dynamics speed", 20.0f }, { "dynamics amount", 0.0f }, { "dynamics stereo", 100.0f } };

const Settings busy { { "pitch speed", 7.0f },     { "pitch amount", 60.0f },    { "pitch stereo", 30.0f },
                      { "dynamics speed", 13.0f }, { "dynamics amount", 75.0f }, { "dynamics stereo", 80.0f } };

const std::vector<int> oddSplits { 1, 7, 0, 333, 4096, 13, 0, 64 };

// The 11025 Hz seeds make the delay pass 220 samples, the integer part of 0.02 s, within the run.
const Case cases[] = {
    { "Defaults44100", 44100.0, 2, 2, {}, { 512 } },
    { "Defaults48000", 48000.0, 2, 2, {}, { 512 } },
    { "Defaults96000", 96000.0, 2, 2, {}, { 480 } },
    { "FullDepth11025Warns", 11025.0, 2, 2, fullDepth, { 256 }, 10.0, 4, false, {}, false, 0.0, true },
    { "Mono48000", 48000.0, 1, 1, busy, { 512 } },
    { "FiveOutputs48000", 48000.0, 2, 5, busy, { 512 } },
    { "FullDepth44100", 44100.0, 2, 2, fullDepth, { 512 }, 5.0 },
    { "SlowAndLinked48000", 48000.0, 2, 2, slowAndLinked, { 1024 }, 12.0 },
    { "StillAndFast48000", 48000.0, 2, 2, stillAndFast, { 512 } },
    { "StepChanges48000", 48000.0, 2, 2, {}, { 512 }, 3.0, 2, false, fullDepth },
    { "StepChangesMono44100", 44100.0, 1, 1, fullDepth, { 256 }, 3.0, 3, false, slowAndLinked },
    { "AutomatedEveryBlock44100", 44100.0, 2, 2, {}, { 256 }, 4.0, 5, true },
    { "AutomatedOddSplits48000", 48000.0, 2, 2, busy, oddSplits, 4.0, 6, true },
    { "AutomatedFiveOutputs11025", 11025.0, 2, 5, fullDepth, { 100 }, 10.0, 7, true },
    { "OddSplits96000", 96000.0, 2, 2, busy, oddSplits },
    { "StateLoadMidRun48000", 48000.0, 2, 2, {}, { 512 }, 3.0, 8, false, {}, true },
    { "StateLoadMidRunMono44100", 44100.0, 1, 1, fullDepth, { 333 }, 3.0, 9, false, {}, true },
    { "NewRateMidRun48000To96000", 48000.0, 2, 2, busy, { 512 }, 3.0, 10, false, {}, false, 96000.0 },
    { "NewRateMidRun44100To11025", 44100.0, 2, 2, fullDepth, oddSplits, 12.0, 4, false, {}, false, 11025.0, true },
    // A clock step that is a power of two sums exactly, so movements end exactly on a sample.
    { "PowerOfTwoRate32768", 32768.0, 2, 2, {}, { 512 } },
    { "OddRate44056", 44056.0, 2, 2, busy, { 441 } },
    // Here the smoothing coefficients computed in single precision would differ in the last bit.
    { "LowOddRate1028", 1028.0, 2, 2, {}, { 64 }, 30.0, 11, true, fullDepth },
    { "NonFiniteInput48000", 48000.0, 2, 2, busy, { 512 }, 3.0, 12, false, {}, false, 0.0, false, true },
};

/** What the processor and the oracle share in a run: a parameter tree, a prepare, a block. */
struct Side
{
    virtual ~Side() = default;
    virtual void prepare (double rate) = 0;
    virtual void process (juce::AudioBuffer<float>& block) = 0;

    /** Holds the parameters (and, for the processor, everything else). */
    std::unique_ptr<VacilloAudioProcessor> processor;
};

struct ProcessorSide : Side
{
    ProcessorSide (const Case& c)
    {
        processor = std::make_unique<AnyLayoutProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.outputs));
        if (c.outputs > 2)
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::discreteChannels (c.outputs);
        EXPECT_TRUE (processor->setBusesLayout (layout));
        processor->setRandomSeed (c.seed);
    }

    void prepare (double rate) override
    {
        processor->setRateAndBufferSizeDetails (rate, 512);
        processor->prepareToPlay (rate, 512);
    }

    void process (juce::AudioBuffer<float>& block) override { processor->processBlock (block, midi); }

    juce::MidiBuffer midi;
};

struct OracleSide : Side
{
    OracleSide (const Case& c) : inputs (c.inputs), outputs (c.outputs)
    {
        processor = std::make_unique<VacilloAudioProcessor>();
        engine = std::make_unique<oracle::Engine> (processor->parameterTree);
        engine->seed (c.seed);
    }

    void prepare (double rate) override { engine->prepare (rate); }
    void process (juce::AudioBuffer<float>& block) override { engine->process (block, inputs, outputs); }

    std::unique_ptr<oracle::Engine> engine;
    int inputs, outputs;
};

const juce::MemoryBlock& stateToLoad()
{
    static const juce::MemoryBlock state = []
    {
        VacilloAudioProcessor other;
        for (const auto& [id, value] : busy)
            setPlain (other, id, value);
        juce::MemoryBlock block;
        other.getStateInformation (block);
        return block;
    }();
    return state;
}

/** Every float parameter sweeps through its travel at its own pace, one step a block. */
void automate (VacilloAudioProcessor& processor, int block)
{
    auto& parameters = processor.getParameters();
    for (int i = 0; i < 6; ++i)
        parameters[i]->setValueNotifyingHost ((float) ((block * (i + 3)) % 101) / 100.0f);
}

/** Infinities and NaNs here and there, in the first quarter second (while the delay is 0) and later. */
void addNonFiniteSamples (juce::AudioBuffer<float>& buffer)
{
    const float bad[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() };

    for (int i = 0; i < 12; ++i)
        buffer.setSample (i % buffer.getNumChannels(), 1000 + i * 9973, bad[i % 3]);
}

struct Run
{
    juce::AudioBuffer<float> output;
    std::string warnings;
};

Run render (Side& side, const Case& c)
{
    for (const auto& [id, value] : c.settings)
        setPlain (*side.processor, id, value);
    side.prepare (c.rate);

    Run run;
    const int numSamples = (int) (c.rate * c.seconds);
    run.output = makeInput (std::max (c.inputs, c.outputs), numSamples);
    if (c.nonFiniteInput)
        addNonFiniteSamples (run.output);
    const int stepAt = numSamples / 3;
    const int midRunAt = numSamples / 2;
    int blockIndex = 0;

    testing::internal::CaptureStdout();
    forEachBlock (run.output, c.blockSizes,
                  [&] (juce::AudioBuffer<float>& block, int start)
                  {
                      if (c.automateEveryBlock)
                          automate (*side.processor, blockIndex);
                      if (start <= stepAt && stepAt < start + block.getNumSamples())
                          for (const auto& [id, value] : c.stepChange)
                              setPlain (*side.processor, id, value);
                      if (start <= midRunAt && midRunAt < start + block.getNumSamples())
                      {
                          if (c.loadStateMidRun)
                              side.processor->setStateInformation (stateToLoad().getData(),
                                                                   (int) stateToLoad().getSize());
                          if (c.rateMidRun > 0.0)
                              side.prepare (c.rateMidRun);
                      }

                      side.process (block);
                      ++blockIndex;
                  });
    run.warnings = testing::internal::GetCapturedStdout();
    return run;
}

class ProcessorMatchesOracle : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ProcessorMatchesOracle, BitForBit)
{
    const Case& c = GetParam();
    // The oracle seeds the C library's generator, so it is made only when the processor is done.
    const auto processed = [&]
    {
        ProcessorSide side (c);
        return render (side, c);
    }();
    const auto expected = [&]
    {
        OracleSide side (c);
        return render (side, c);
    }();

    for (int channel = 0; channel < processed.output.getNumChannels(); ++channel)
    {
        const int at = firstDifference (processed.output, channel, expected.output, channel);
        EXPECT_EQ (at, -1) << "channel " << channel << ": processor "
                           << (at < 0 ? 0.0f : processed.output.getSample (channel, at)) << ", oracle "
                           << (at < 0 ? 0.0f : expected.output.getSample (channel, at));
    }

    EXPECT_EQ (processed.warnings, expected.warnings);
    EXPECT_EQ (! processed.warnings.empty(), c.warns);
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorMatchesOracle, testing::ValuesIn (cases), testing::PrintToStringParamName());
