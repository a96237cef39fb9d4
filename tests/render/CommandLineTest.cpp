#include "CommandLine.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

class CommandLineTest : public ::testing::Test
{
protected:
    juce::Result parse (juce::StringArray arguments)
    {
        options = {};
        return commandLine.parse (arguments, options);
    }

    VacilloAudioProcessor processor;
    CommandLine commandLine { processor.parameterTree };
    RenderOptions options;
};

TEST_F (CommandLineTest, DefaultsWhenOnlyFilesAreGiven)
{
    ASSERT_TRUE (parse ({ "in.wav", "out.wav" }).wasOk());

    EXPECT_EQ (options.input->getFileName(), "in.wav");
    EXPECT_EQ (options.output.getFileName(), "out.wav");
    EXPECT_TRUE (options.parameterValues.empty());
    EXPECT_EQ (options.seed, 1u);
    EXPECT_EQ (options.blockSize, 512);
    EXPECT_EQ (options.bitsPerSample, 32);
    EXPECT_FALSE (options.plot.has_value());
}

TEST_F (CommandLineTest, DemoTakesTheOnlyFileAsOutput)
{
    ASSERT_TRUE (parse ({ "--demo", "out.flac" }).wasOk());

    EXPECT_FALSE (options.input.has_value());
    EXPECT_EQ (options.output.getFileName(), "out.flac");
    EXPECT_EQ (options.bitsPerSample, 24);
}

TEST_F (CommandLineTest, AcceptsEveryRangeEndAndBothSpellings)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* parameterId;
        float value;
    };

    const Case cases[] = {
        { { "--pitch-speed", "0.1" }, "pitch speed", 0.1f },
        { { "--pitch-speed=20" }, "pitch speed", 20.0f },
        { { "--pitch-amount", "0" }, "pitch amount", 0.0f },
        { { "--pitch-stereo=100" }, "pitch stereo", 100.0f },
        { { "--dynamics-speed", "2.5" }, "dynamics speed", 2.5f },
        { { "--dynamics-amount", "1e2" }, "dynamics amount", 100.0f },
        { { "--dynamics-stereo", "-0" }, "dynamics stereo", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "in.wav", "out.wav" });
        ASSERT_TRUE (parse (arguments).wasOk()) << c.arguments.joinIntoString (" ");
        EXPECT_EQ (options.parameterValues.at (c.parameterId), c.value);
    }
}

TEST_F (CommandLineTest, ReadsWholeNumbersToTheirLimits)
{
    ASSERT_TRUE (
        parse ({ "--seed", "4294967295", "--block-size=65536", "--bits", "16", "in.wav", "out.aiff" }).wasOk());

    EXPECT_EQ (options.seed, 4294967295u);
    EXPECT_EQ (options.blockSize, 65536);
    EXPECT_EQ (options.bitsPerSample, 16);
}

TEST_F (CommandLineTest, RefusesWhatIsNotAWholeNumberInRange)
{
    for (const auto* seed : { "-1", "4294967296", "1.5", "", "0x10", "99999999999999999999" })
        EXPECT_TRUE (parse ({ "--seed", seed, "in.wav", "out.wav" }).failed()) << seed;
}

TEST_F (CommandLineTest, HelpListsEveryOptionWithItsRangeAndDefault)
{
    const auto help = commandLine.getHelp();

    for (const auto* line :
         { "--pitch-speed HZ            0.1 to 20 Hz, default 2", "--pitch-amount PERCENT      0 to 100 %, default 20",
           "--dynamics-amount PERCENT   0 to 100 %, default 40", "--seed N", "--block-size N", "--bits 16|24|32",
           "--state FILE", "--save-state FILE", "--plot FILE.png", "--demo", "--quiet", "--version" })
        EXPECT_TRUE (help.contains (line)) << line;
}
