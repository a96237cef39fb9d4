#include "RenderFixture.h"
#include "plot/ModulationPlot.h"

#include "HostSimulation.h"
#include "ProcessorTestHelpers.h"

#include "plugin/PluginProcessor.h"

#include <map>

namespace
{
const std::map<juce::String, float> unusualSettings = {
    { "pitch speed", 5.0f },    { "pitch amount", 60.0f },    { "pitch stereo", 30.0f },
    { "dynamics speed", 7.0f }, { "dynamics amount", 70.0f }, { "dynamics stereo", 10.0f },
};

const juce::StringArray unusualOptions = {
    "--pitch-speed",     "5",  "--pitch-amount",    "60", "--pitch-stereo", "30",  "--dynamics-speed", "7",
    "--dynamics-amount", "70", "--dynamics-stereo", "10", "--seed",         "1234"
};

/** What a host would get from the processor with these settings, in one block. */
juce::AudioBuffer<float> processDirectly (juce::AudioBuffer<float> audio, double sampleRate,
                                          const std::map<juce::String, float>& settings, uint32_t seed)
{
    VacilloAudioProcessor processor;

    for (const auto& [id, value] : settings)
        setPlain (processor, id.toRawUTF8(), value);

    processor.setRandomSeed (seed);
    prepareAsHost (processor, audio.getNumChannels(), sampleRate, audio.getNumSamples());
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    return audio;
}

void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}

float getLargestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}
} // namespace

class RenderOutputTest : public RenderFixture
{
protected:
    /** Renders input.wav (made on first use) into `output` with these options; expects success. */
    juce::MemoryBlock renderInput (const juce::String& output, juce::StringArray options, int numChannels = 2)
    {
        if (! file ("input.wav").existsAsFile())
            writeSignal ("input.wav", numChannels);

        options.addArray ({ "input.wav", output });
        const auto run = render (options);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.isEmpty()) << run.output;
        return readBytes (file (output));
    }
};

/** A render that must match the processor driven directly, in one block, with the same settings. */
struct ProcessorCase
{
    const char* name;
    int numChannels;
    juce::StringArray options;
    std::map<juce::String, float> settings;
    uint32_t seed;
    bool passesInputThrough = false;
};

void PrintTo (const ProcessorCase& processorCase, std::ostream* stream) { *stream << processorCase.name; }

const std::map<juce::String, float> amountsAtZero = { { "pitch amount", 0.0f }, { "dynamics amount", 0.0f } };

/** The renderer reads, processes and writes in pieces of whole blocks, whatever the block size. */
ProcessorCase inBlocksOf (const char* name, const char* blockSize)
{
    auto options = unusualOptions;
    options.addArray ({ "--block-size", blockSize });
    return { name, 2, options, unusualSettings, 1234 };
}

const ProcessorCase processorCases[] = {
    { "Mono", 1, unusualOptions, unusualSettings, 1234 },
    { "Stereo", 2, unusualOptions, unusualSettings, 1234 },
    inBlocksOf ("InBlocksOf1", "1"),
    inBlocksOf ("InBlocksOf3", "3"),
    inBlocksOf ("InBlocksOf4096", "4096"),
    inBlocksOf ("InOneBlockOfAll", "65536"),
    { "AmountsAtZero", 2, { "--pitch-amount", "0", "--dynamics-amount", "0" }, amountsAtZero, 1, true },
};

class RenderProcessorTest : public RenderOutputTest, public ::testing::WithParamInterface<ProcessorCase>
{
};

TEST_P (RenderProcessorTest, MatchesTheProcessorDrivenDirectly)
{
    const auto& row = GetParam();
    renderInput ("out.wav", row.options, row.numChannels);
    const auto rendered = readAudio (file ("out.wav"));

    expectSameSamples (rendered, processDirectly (makeSignal (row.numChannels), sampleRate, row.settings, row.seed));

    if (row.passesInputThrough)
        expectSameSamples (rendered, makeSignal (row.numChannels));
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderProcessorTest, ::testing::ValuesIn (processorCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

TEST_F (RenderOutputTest, SameSeedRepeatsTheOutputAndAnotherSeedChangesIt)
{
    const auto first = renderInput ("first.wav", { "--seed", "7" });

    EXPECT_EQ (renderInput ("again.wav", { "--seed", "7" }), first);
    EXPECT_NE (renderInput ("other.wav", { "--seed", "8" }), first);
}

TEST_F (RenderOutputTest, LoadedStateAppliesBeforeTheOptions)
{
    const juce::StringArray saved = { "--pitch-amount", "0", "--dynamics-speed", "9", "--save-state", "saved.state" };
    const auto withSavedSettings = renderInput ("saved.wav", saved);

    EXPECT_EQ (renderInput ("loaded.wav", { "--state", "saved.state" }), withSavedSettings);
    EXPECT_EQ (renderInput ("overridden.wav", { "--state", "saved.state", "--pitch-amount", "50" }),
               renderInput ("direct.wav", { "--dynamics-speed", "9", "--pitch-amount", "50" }));
}

TEST_F (RenderOutputTest, PlotIsAPngOfTheStatedSize)
{
    renderInput ("out.wav", { "--plot", "plot.png" });

    juce::FileInputStream stream (file ("plot.png"));
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.canUnderstand (stream));
    stream.setPosition (0);
    const auto image = png.decodeImage (stream);

    EXPECT_EQ (image.getWidth(), ModulationPlot::width);
    EXPECT_EQ (image.getHeight(), ModulationPlot::height);
}

TEST_F (RenderOutputTest, DemoIsTenSecondsOfStereoAt48kHz)
{
    const auto run = render ({ "--demo", "demo.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto reader = openReader (file ("demo.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 480000);
}

struct FormatCase
{
    const char* output;
    const char* bits; // empty for the format's default
    int expectedBits;
    bool expectFloatingPoint;
};

void PrintTo (const FormatCase& format, std::ostream* stream)
{
    *stream << format.output << " " << (*format.bits != 0 ? format.bits : "default");
}

class RenderFormatTest : public RenderOutputTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P (RenderFormatTest, WritesTheFormatAndDepthAsked)
{
    const auto& format = GetParam();
    renderInput ("exact.wav", {});
    juce::StringArray options;

    if (juce::String (format.bits).isNotEmpty())
        options.addArray ({ "--bits", format.bits });

    renderInput (format.output, options);

    const auto reader = openReader (file (format.output));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ ((int) reader->bitsPerSample, format.expectedBits);
    EXPECT_EQ (reader->usesFloatingPointData, format.expectFloatingPoint);
    EXPECT_EQ (reader->sampleRate, sampleRate);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, numSamples);

    // The same render, only dithered and rounded: within one and a half steps of the depth.
    const float step = format.expectFloatingPoint ? 0.0f : std::ldexp (1.0f, 1 - format.expectedBits);
    EXPECT_LE (getLargestDifference (readAudio (file (format.output)), readAudio (file ("exact.wav"))), 1.5f * step);
}

std::string nameFormatCase (const ::testing::TestParamInfo<FormatCase>& testParam)
{
    const auto& format = testParam.param;
    const auto extension = juce::String (format.output).fromLastOccurrenceOf (".", false, false);
    return (extension + "_" + (*format.bits != 0 ? format.bits : "default")).toStdString();
}

INSTANTIATE_TEST_SUITE_P (
    Formats, RenderFormatTest,
    ::testing::Values (FormatCase { "out.wav", "", 32, true }, FormatCase { "out.wav", "24", 24, false },
                       FormatCase { "out.wav", "16", 16, false }, FormatCase { "out.aiff", "", 24, false },
                       FormatCase { "out.aif", "16", 16, false }, FormatCase { "out.flac", "", 24, false },
                       FormatCase { "out.flac", "16", 16, false }),
    nameFormatCase);
