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

    ASSERT_EQ (options.jobs.size(), 1u);
    EXPECT_EQ (options.jobs[0].input->getFileName(), "in.wav");
    EXPECT_EQ (options.jobs[0].output.getFileName(), "out.wav");
    EXPECT_EQ (options.jobs[0].bitsPerSample, 32);
    EXPECT_TRUE (options.parameterValues.empty());
    EXPECT_EQ (options.seed, 1u);
    EXPECT_EQ (options.blockSize, 512);
    EXPECT_TRUE (options.dither);
    EXPECT_FALSE (options.quiet);
    EXPECT_FALSE (options.plot.has_value());
}

TEST_F (CommandLineTest, DemoTakesTheOnlyFileAsOutput)
{
    ASSERT_TRUE (parse ({ "--demo", "out.flac" }).wasOk());

    ASSERT_EQ (options.jobs.size(), 1u);
    EXPECT_FALSE (options.jobs[0].input.has_value());
    EXPECT_EQ (options.jobs[0].output.getFileName(), "out.flac");
    EXPECT_EQ (options.jobs[0].bitsPerSample, 24);
}

TEST_F (CommandLineTest, FolderTakesEachInputUnderItsOwnName)
{
    ASSERT_TRUE (parse ({ "a.wav", "-o", "rendered", "sub/b.flac", "c.ogg", "d.aif" }).wasOk());

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("rendered");
    const std::pair<const char*, int> expected[] = {
        { "a.wav", 32 }, { "b.flac", 24 }, { "c.wav", 32 }, { "d.aif", 24 }
    };
    ASSERT_EQ (options.jobs.size(), std::size (expected));

    for (size_t i = 0; i < options.jobs.size(); ++i)
    {
        EXPECT_EQ (options.jobs[i].output, folder.getChildFile (expected[i].first));
        EXPECT_EQ (options.jobs[i].bitsPerSample, expected[i].second) << expected[i].first;
    }

    EXPECT_EQ (options.jobs[1].input->getParentDirectory().getFileName(), "sub");
}

TEST_F (CommandLineTest, ShortFormsMeanTheLongOnes)
{
    ASSERT_TRUE (parse ({ "-q", "--dither=none", "in.wav", "--output-folder=rendered" }).wasOk());
    EXPECT_TRUE (options.quiet);
    EXPECT_FALSE (options.dither);
    EXPECT_EQ (options.jobs[0].output.getParentDirectory().getFileName(), "rendered");

    ASSERT_TRUE (parse ({ "-h" }).wasOk());
    EXPECT_TRUE (options.showHelp);
}

TEST_F (CommandLineTest, LastOfARepeatedOptionCounts)
{
    ASSERT_TRUE (parse ({ "--seed", "5", "--seed=6", "in.wav", "out.wav" }).wasOk());

    EXPECT_EQ (options.seed, 6u);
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
    EXPECT_EQ (options.jobs[0].bitsPerSample, 16);
}

TEST_F (CommandLineTest, RefusesWhatIsNotAWholeNumberInRange)
{
    for (const auto* seed : { "-1", "4294967296", "1.5", "", "0x10", "99999999999999999999" })
        EXPECT_TRUE (parse ({ "--seed", seed, "in.wav", "out.wav" }).failed()) << seed;

    // Leading zeros are decimal, not octal.
    ASSERT_TRUE (parse ({ "--seed", "010", "in.wav", "out.wav" }).wasOk());
    EXPECT_EQ (options.seed, 10u);
}

// Empty arguments cannot reach the renderer as a child process, so they are tried here.
TEST_F (CommandLineTest, RefusesEmptyFileNames)
{
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "", "out.wav" }, "an empty file name" },
        { { "in.wav", "" }, "an empty file name" },
        { { "--state", "", "in.wav", "out.wav" }, "--state: needs a file name" },
        { { "--plot=", "in.wav", "out.wav" }, "--plot: needs a value" },
        { { "in.wav", "-o", "" }, "--output-folder: needs a folder name" },
    };

    for (const auto& [arguments, message] : cases)
    {
        const auto result = parse (arguments);
        EXPECT_TRUE (result.getErrorMessage().contains (message))
            << arguments.joinIntoString (" ").toStdString() << ": " << result.getErrorMessage().toStdString();
    }
}

TEST_F (CommandLineTest, HelpListsEveryOptionWithItsRangeAndDefault)
{
    const auto help = commandLine.getHelp();

    for (const auto* line :
         { "--pitch-speed HZ            0.1 to 20 Hz, default 2", "--pitch-amount PERCENT      0 to 100 %, default 20",
           "--dynamics-amount PERCENT   0 to 100 %, default 40", "--seed N", "--block-size N", "--bits 16|24|32",
           "--state FILE", "--save-state FILE", "--plot FILE.png", "--demo", "-q,--quiet", "--version", "-h,--help",
           "--dither tpdf|none", "-o,--output-folder FOLDER", "vacillo-render [options] INPUT... -o FOLDER",
           "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage." })
        EXPECT_TRUE (help.contains (line)) << line;
}
