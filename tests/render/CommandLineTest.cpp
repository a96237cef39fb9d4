/*
 * Tests how arguments become render options: the jobs with their files and bit depths, the
 * effect's parameter values, and settings such as seed and block size. The tests pass argument
 * lists through the fixture's parse, then look at the options it filled in or at the error message
 * of the result. The last test walks the plug-in's float parameters and holds both the help text
 * and the option table against them.
 */
#include "commandline/CommandLine.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

class CommandLineTest : public ::testing::Test
{
protected:
    juce::Result parse (juce::StringArray arguments)
    {
        // Starts from the defaults on every call, so a test that parses several times never sees a
        // value left over from an earlier list.
        options = {};
        return commandLine.parse (arguments, options);
    }

    CommandLine commandLine;
    RenderOptions options;
};

/** With a folder that exists, as -o needs. */
class CommandLineFolderTest : public CommandLineTest
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
    void TearDown() override { folder.deleteRecursively(); }

    // The name is one not yet taken, so the recursive delete in TearDown removes nothing but what
    // this test made.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("rendered", {});
};

TEST_F (CommandLineTest, DefaultsWhenOnlyFilesAreGiven)
{
    ASSERT_TRUE (parse ({ "in.wav", "out.wav" }).wasOk());

    // Stops the test here if there is no job, since the lines below index the first one.
    ASSERT_EQ (options.jobs.size(), 1u);
    EXPECT_EQ (options.jobs[0].input->getFileName(), "in.wav");
    EXPECT_EQ (options.jobs[0].output.getFileName(), "out.wav");
    EXPECT_EQ (options.jobs[0].bitsPerSample, 32);
    EXPECT_TRUE (options.parameterValues.empty());
    EXPECT_EQ (options.seed, 1u);
    EXPECT_EQ (options.blockSize, 512);
    // hardware_concurrency may return 0 when the number is unknown, and the default must still be
    // at least one job.
    EXPECT_EQ (options.parallelJobs, (int) std::max (1u, std::thread::hardware_concurrency()));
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
    // No depth is given, so it follows from the output's format: 24 bits for FLAC, where the WAV
    // file of the test above gets 32.
    EXPECT_EQ (options.jobs[0].bitsPerSample, 24);
}

TEST_F (CommandLineFolderTest, FolderTakesEachInputUnderItsOwnName)
{
    // The option stands among the inputs on purpose: its value must not be taken for a file, and
    // the files after it must still count as inputs in their order.
    ASSERT_TRUE (parse ({ "a.wav", "-o", folder.getFullPathName(), "sub/b.flac", "c.ogg", "d.aif" }).wasOk());

    // In the order of the inputs. The Ogg file comes out as WAV and gets that format's 32 bits,
    // while the others keep their extension.
    const std::pair<const char*, int> expected[] = {
        { "a.wav", 32 }, { "b.flac", 24 }, { "c.wav", 32 }, { "d.aif", 24 }
    };
    ASSERT_EQ (options.jobs.size(), std::size (expected));

    for (size_t i = 0; i < options.jobs.size(); ++i)
    {
        // The output lies directly in the folder, so the "sub" of the second input must not be
        // carried over.
        EXPECT_EQ (options.jobs[i].output, folder.getChildFile (expected[i].first));
        EXPECT_EQ (options.jobs[i].bitsPerSample, expected[i].second) << expected[i].first;
    }

    // Only the output name loses the directory; the input still has to be found where it is.
    EXPECT_EQ (options.jobs[1].input->getParentDirectory().getFileName(), "sub");
}

TEST_F (CommandLineFolderTest, ShortFormsMeanTheLongOnes)
{
    ASSERT_TRUE (
        parse ({ "-q", "--dither=none", "-j", "3", "in.wav", "--output-folder=" + folder.getFullPathName() }).wasOk());
    EXPECT_TRUE (options.quiet);
    EXPECT_FALSE (options.dither);
    EXPECT_EQ (options.parallelJobs, 3);
    EXPECT_EQ (options.jobs[0].output.getParentDirectory(), folder);

    // The same setting as -j above, now in its long form with an equals sign.
    ASSERT_TRUE (parse ({ "--jobs=2", "in.wav", "out.wav" }).wasOk());
    EXPECT_EQ (options.parallelJobs, 2);

    // Asking for help succeeds without any file names, which a render would need.
    ASSERT_TRUE (parse ({ "-h" }).wasOk());
    EXPECT_TRUE (options.showHelp);
}

TEST_F (CommandLineTest, LastOfARepeatedOptionCounts)
{
    // The two spellings are mixed so that they have to count as the same option.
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

    // "-0" begins with a dash but must be read as a value, not as an option. "1e2" shows that
    // exponents are accepted, and "1e-320" becomes 0 as a float rather than an error.
    const Case cases[] = {
        { { "--pitch-speed", "0.1" }, "pitch speed", 0.1f },
        { { "--pitch-speed=20" }, "pitch speed", 20.0f },
        { { "--pitch-amount", "0" }, "pitch amount", 0.0f },
        { { "--pitch-stereo=100" }, "pitch stereo", 100.0f },
        { { "--dynamics-speed", "2.5" }, "dynamics speed", 2.5f },
        { { "--dynamics-amount", "1e2" }, "dynamics amount", 100.0f },
        { { "--dynamics-stereo", "-0" }, "dynamics stereo", 0.0f },
        { { "--pitch-stereo", "1e-320" }, "pitch stereo", 0.0f }, // below the smallest normal double
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "in.wav", "out.wav" });
        ASSERT_TRUE (parse (arguments).wasOk()) << c.arguments.joinIntoString (" ");
        // at throws when the parameter was not set, so an option that is accepted but ignored
        // fails here as well.
        EXPECT_EQ (options.parameterValues.at (c.parameterId), c.value);
    }
}

TEST_F (CommandLineTest, ReadsWholeNumbersToTheirLimits)
{
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit number; the next test has one more
    // refused.
    ASSERT_TRUE (
        parse ({ "--seed", "4294967295", "--block-size=65536", "--bits", "16", "in.wav", "out.aiff" }).wasOk());

    EXPECT_EQ (options.seed, 4294967295u);
    EXPECT_EQ (options.blockSize, 65536);
    EXPECT_EQ (options.jobs[0].bitsPerSample, 16);
}

TEST_F (CommandLineTest, RefusesWhatIsNotAWholeNumberInRange)
{
    // One step outside either end, a fraction, nothing at all, hexadecimal, and a number too large
    // even for 64 bits, which must not wrap round into the range.
    for (const auto* seed : { "-1", "4294967296", "1.5", "", "0x10", "99999999999999999999" })
        EXPECT_TRUE (parse ({ "--seed", seed, "in.wav", "out.wav" }).failed()) << seed;

    for (const auto* jobs : { "0", "00", "-2", "1025", "0x2" })
        EXPECT_TRUE (parse ({ "--jobs", jobs, "in.wav", "out.wav" }).failed()) << jobs;

    // Read as hexadecimal, "0x10" would be 16, a depth that is allowed, so its refusal shows that
    // only decimal digits count.
    for (const auto* bits : { "20", "0x10", "8" })
        EXPECT_TRUE (parse ({ "--bits", bits, "in.wav", "out.wav" }).failed()) << bits;

    // Leading zeros are decimal, not octal.
    ASSERT_TRUE (parse ({ "--seed", "010", "--bits", "016", "--block-size", "0100", "in.wav", "out.wav" }).wasOk());
    // As octal numbers these would have been 8, 14 and 64.
    EXPECT_EQ (options.seed, 10u);
    EXPECT_EQ (options.jobs[0].bitsPerSample, 16);
    EXPECT_EQ (options.blockSize, 100);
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
        // A successful parse has an empty error message, so this also fails when the arguments
        // were accepted.
        EXPECT_TRUE (result.getErrorMessage().contains (message))
            << arguments.joinIntoString (" ").toStdString() << ": " << result.getErrorMessage().toStdString();
    }
}

TEST_F (CommandLineTest, HelpListsEveryOptionWithItsRangeAndDefault)
{
    const auto help = commandLine.getHelp();

    // The spaces between the columns are part of the match, so a change to the help's layout has
    // to be repeated here.
    for (const auto* line :
         { "--pitch-speed HZ            0.1 to 20 Hz, default 2", "--pitch-amount PERCENT      0 to 100 %, default 20",
           "--dynamics-amount PERCENT   0 to 100 %, default 40", "--seed N", "--block-size N", "--bits 16|24|32",
           "--state FILE", "--save-state FILE", "--plot FILE.png", "--demo", "-q,--quiet", "--version", "-h,--help",
           "--dither tpdf|none", "-o,--output-folder FOLDER", "vacillo-render [options] INPUT... -o FOLDER",
           "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage, 128 + N stopped by signal N" })
        EXPECT_TRUE (help.contains (line)) << line;
}

TEST_F (CommandLineTest, RefusesAFolderThatDoesNotExist)
{
    const auto result = parse ({ "in.wav", "-o", "no-such-folder" });

    // The message names the long form of the option although the short one was given.
    EXPECT_TRUE (result.getErrorMessage().startsWith ("--output-folder: ")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("no-such-folder")) << result.getErrorMessage();
}

TEST_F (CommandLineTest, RefusesOptionsItDoesNotKnow)
{
    const auto result = parse ({ "--wobble", "3", "in.wav", "out.wav" });

    EXPECT_TRUE (result.getErrorMessage().contains ("--wobble")) << result.getErrorMessage();
}

// The effect options of the help and the plug-in's float parameters, one to one: each option sets its
// parameter (and no other) to the value given, and each parameter has its option, with the range and
// default the plug-in has.
TEST_F (CommandLineTest, EveryEffectOptionSetsItsParameterAndEveryParameterHasOne)
{
    // The first word of each line in the help's effect section.
    std::set<juce::String> optionsInHelp;
    const auto help = juce::StringArray::fromLines (commandLine.getHelp());
    // indexOf compares whole lines, so the heading in the help and this text have to change
    // together. It gives -1 when no line matches.
    const auto section = help.indexOf ("Effect (plain values, snapped to the control's steps; defaults are the "
                                       "plug-in's):");
    ASSERT_GE (section, 0) << commandLine.getHelp();

    // The section ends at the first blank line or at the end of the help.
    for (int i = section + 1; i < help.size() && help[i].trim().isNotEmpty(); ++i)
        optionsInHelp.insert (help[i].trim().upToFirstOccurrenceOf (" ", false, false));

    VacilloAudioProcessor processor;
    std::set<juce::String> optionsOfParameters;

    for (auto* parameter : processor.getParameters())
    {
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);

        if (floatParameter == nullptr)
            continue;

        const auto& info = *std::find_if (ParameterTable::floats.begin(), ParameterTable::floats.end(),
                                          [&] (const auto& entry) { return floatParameter->paramID == entry.id; });
        ASSERT_EQ (floatParameter->paramID, info.id);
        optionsOfParameters.insert (info.option);

        const auto& range = floatParameter->range;
        // In a fresh processor the current value is the default. Each value goes through text with
        // six decimals and must come back as exactly the same float.
        for (const float value : { range.start, range.end, floatParameter->get() })
        {
            ASSERT_TRUE (parse ({ info.option, juce::String (value, 6), "in.wav", "out.wav" }).wasOk()) << info.option;
            EXPECT_EQ (options.parameterValues, (std::map<juce::String, float> { { info.id, value } })) << info.option;
        }

        // Slightly above the range, such as 20.02 where it ends at 20, must be refused and not
        // clipped to the end.
        EXPECT_TRUE (parse ({ info.option, juce::String (range.end * 1.001f), "in.wav", "out.wav" }).failed());
    }

    EXPECT_EQ (optionsInHelp, optionsOfParameters);
    // Two parameters sharing an option would merge in the set and leave fewer than six. A new
    // float parameter means raising this number.
    EXPECT_EQ (optionsOfParameters.size(), 6u);
}
