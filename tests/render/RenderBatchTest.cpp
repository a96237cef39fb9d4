/*
 * Runs the renderer on several inputs with one output folder and judges it by its exit status, its
 * messages and the files on disk. Each test writes its inputs through the fixture, runs a command
 * line, then lists or reads the results, in places against those of another run. Runs that fail
 * are checked for what they leave behind, which depends on whether they failed before or during
 * writing.
 */
#include "RenderFixture.h"

/** Several inputs rendered into one folder: "rendered". */
class RenderBatchTest : public RenderFixture
{
protected:
    // The folder has to exist before a run, since -o refuses a missing one. A failed assertion
    // here keeps the test's body from running.
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE (folder().createDirectory().wasOk());
    }

    juce::File folder() const { return file ("rendered"); }
};

TEST_F (RenderBatchTest, EachInputBecomesTheFileItWouldBeAlone)
{
    writeSignal ("a.wav", 2);
    writeSignal ("b.flac", 1);
    writeSignal ("c.ogg", 2);

    // Shared by the batch and the single runs: the dither's bytes depend on the seed, so both need
    // the same one.
    const juce::StringArray options = { "--seed", "9", "--bits", "16" };
    auto arguments = options;
    arguments.addArray ({ "a.wav", "b.flac", "c.ogg", "-o", "rendered" });
    const auto batch = render (arguments);
    ASSERT_EQ (batch.exitCode, 0) << batch.output;
    EXPECT_TRUE (batch.output.isEmpty()) << batch.output;

    // The Ogg Vorbis input comes out as WAV, which the renderer writes.
    ASSERT_EQ (listFiles (folder()), juce::StringArray ({ "a.wav", "b.flac", "c.wav" }));

    for (const auto& [input, output] : { std::pair { "a.wav", "a.wav" }, { "b.flac", "b.flac" }, { "c.ogg", "c.wav" } })
    {
        // The prefix keeps output and input apart: a.wav rendered to a.wav would be refused as the
        // same file. c.ogg gives alone-c.wav, compared with rendered/c.wav.
        auto single = options;
        single.addArray ({ input, juce::String ("alone-") + output });
        ASSERT_EQ (render (single).exitCode, 0) << input;
        EXPECT_EQ (readBytes (folder().getChildFile (output)), readBytes (file (juce::String ("alone-") + output)))
            << input;
    }
}

TEST_F (RenderBatchTest, FilesRenderedAtTheSameTimeAreTheFilesRenderedOneAfterAnother)
{
    juce::StringArray inputs;

    // Formats and channel counts vary independently: in0.flac has one channel and in3.flac two,
    // in1.wav two and in4.wav one.
    for (int i = 0; i < 7; ++i)
        inputs.add (writeSignal ("in" + juce::String (i) + (i % 3 == 0 ? ".flac" : ".wav"), 1 + i % 2).getFileName());

    const auto renderWithJobs = [&] (const char* jobs, const juce::String& folderName)
    {
        EXPECT_TRUE (file (folderName).createDirectory().wasOk());
        auto arguments = inputs;
        arguments.addArray ({ "--seed", "3", "--bits", "24", "-j", jobs, "-o", folderName });
        const auto run = render (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
    };

    renderWithJobs ("1", "one");
    renderWithJobs ("4", "four");

    ASSERT_EQ (listFiles (file ("four")), listFiles (file ("one")));
    // Without the count, two empty folders would agree and the loop below would compare nothing.
    ASSERT_EQ (listFiles (file ("one")).size(), inputs.size());

    for (const auto& name : listFiles (file ("one")))
        EXPECT_EQ (readBytes (file ("four").getChildFile (name)), readBytes (file ("one").getChildFile (name))) << name;
}

TEST_F (RenderBatchTest, ManyFilesNeedNoMoreOpenAtOnceThanItsJobs)
{
    // More inputs than the process may have open at once: each is closed once it is checked, and opened
    // again only by its job.
    constexpr int numInputs = 60;
    const auto original = writeSignal ("original.wav", 2);
    juce::StringArray arguments { "-q", "-j", "2" };

    for (int i = 0; i < numInputs; ++i)
    {
        const auto name = "in" + juce::String (i) + ".wav";
        ASSERT_TRUE (original.copyFileTo (file (name)));
        arguments.add (name);
    }

    arguments.addArray ({ "-o", "rendered" });
    // One handle kept for each of the 60 inputs would pass the limit of 32, so a status of 0 shows
    // that they are let go.
    const auto run = renderWithOpenFileLimit (32, arguments);

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (listFiles (folder()).size(), numInputs);
}

TEST_F (RenderBatchTest, UnreadableInputStopsTheRunBeforeAnythingIsWritten)
{
    writeSignal ("a.wav", 2);
    writeSignal ("three.wav", 3);

    // a.wav is good and comes first, so a run that rendered each input as it checked it would
    // leave rendered/a.wav behind.
    const auto run = render ({ "a.wav", "three.wav", "-o", "rendered", "--save-state", "saved.state" });

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("three.wav: has 3 channels")) << run.output;
    EXPECT_TRUE (listFiles (folder()).isEmpty());
    EXPECT_FALSE (file ("saved.state").exists());
}

TEST_F (RenderBatchTest, FailureKeepsTheFilesFinishedBeforeItAndLeavesNoPartOfTheRest)
{
    // b's render is too long for the disk, which a's and c's are not: only b fails, while it is written.
    juce::AudioBuffer<float> shortSignal (2, 1000);
    // A new buffer's samples are undefined until cleared.
    shortSignal.clear();
    writeAudio ("a.wav", shortSignal);
    writeSignal ("b.wav", 2);
    writeAudio ("c.wav", shortSignal);

    for (const auto* jobs : { "1", "3" })
    {
        // The limit is 65536 bytes; 1000 frames of 2 channels take 8000 even at 4 bytes a sample,
        // so a and c fit.
        const auto run =
            renderWithFileSizeLimit (64 * 1024, { "-q", "-j", jobs, "a.wav", "b.wav", "c.wav", "-o", "rendered" });

        EXPECT_EQ (run.exitCode, 1) << jobs;
        EXPECT_TRUE (run.output.contains ("cannot write " + folder().getChildFile ("b.wav").getFullPathName()))
            << run.output;
        // With three jobs c may be rendered alongside b, yet it is not kept: the outcome is that
        // of one job.
        EXPECT_EQ (listFiles (folder()), juce::StringArray ({ "a.wav" })) << jobs;
        EXPECT_EQ (readAudio (folder().getChildFile ("a.wav")).getNumSamples(), 1000) << jobs;
        // Removed so that the second pass finds only what it wrote itself.
        folder().getChildFile ("a.wav").deleteFile();
    }
}

struct BatchUsageCase
{
    const char* name;
    juce::StringArray arguments;
    const char* message;
};

void PrintTo (const BatchUsageCase& usageCase, std::ostream* stream) { *stream << usageCase.name; }

class RenderBatchUsageTest : public RenderBatchTest, public ::testing::WithParamInterface<BatchUsageCase>
{
};

TEST_P (RenderBatchUsageTest, IsWrongUsageAndWritesNothing)
{
    writeSignal ("a.wav", 2);
    ASSERT_TRUE (file ("other").createDirectory().wasOk());
    writeSignal ("other/a.wav", 2);

    const auto run = render (GetParam().arguments);

    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains (GetParam().message)) << run.output;
    // The listing gives files by relative path and leaves out empty folders, so an untouched
    // "rendered" does not show in it.
    EXPECT_EQ (listFiles (directory), juce::StringArray ({ "a.wav", "other/a.wav" }));
}

// The first case would write rendered/a.wav twice, the second would write over its own input.
// b.flac does not exist, so the depth has to be refused before the inputs are opened.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderBatchUsageTest,
    ::testing::Values (
        BatchUsageCase { "TwoInputsOfOneName", { "a.wav", "other/a.wav", "-o", "rendered" }, "same file" },
        BatchUsageCase { "InputInTheFolder", { "other/a.wav", "-o", "other" }, "same file" },
        BatchUsageCase { "NoInput", { "-o", "rendered" }, "expected INPUT..." },
        BatchUsageCase { "DepthTheFormatLacks", { "a.wav", "b.flac", "--bits", "32", "-o", "rendered" }, "--bits" },
        BatchUsageCase { "FolderMissing", { "a.wav", "-o" }, "--output-folder" }),
    [] (const auto& testParam) { return std::string (testParam.param.name); });

TEST_F (RenderBatchTest, NamesAsLongAsTheFolderHoldsAreWritten)
{
    // 255 bytes, the most a folder holds: the temporary file beside it takes a shorter name.
    const auto name = juce::String::repeatedString ("z", 251) + ".wav";
    writeSignal ("short.wav", 2);
    writeSignal (name, 2);

    // The 251 letters and ".wav" fill the 255 bytes, so a temporary name made by adding even one
    // character would fail.
    const auto run = render ({ "-q", "short.wav", name, "-o", "rendered" });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (listFiles (folder()), juce::StringArray (juce::String ("short.wav"), name));
}
