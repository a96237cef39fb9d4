#include "RenderFixture.h"

// A disk that fills up while the renderer writes: the renderer runs under a file-size limit, so every write
// past it fails as on a full disk. Whatever byte the disk stops at, the render either completes whole with
// status 0, or fails with status 1, says why, and leaves no output, no temporary file and an existing file of
// the output's name as it was.

namespace
{
const char* const earlierRender = "an earlier render";

struct OutputCase
{
    const char* name;
    const char* output;
    juce::StringArray options;
};

const OutputCase outputCases[] = {
    { "Wav16", "out.wav", { "--bits", "16" } },
    { "Wav24", "out.wav", { "--bits", "24" } },
    { "Wav32", "out.wav", { "--bits", "32" } },
    { "Flac", "out.flac", {} },
};

/** Where the disk fills up: `fraction` of the finished file's size, moved by `offset` bytes. The last few
    KiB are where the writers flush their last data and complete their headers. */
struct Cut
{
    const char* name;
    double fraction;
    int offset;

    juce::int64 getLimit (juce::int64 fileSize) const { return (juce::int64) (fraction * (double) fileSize) + offset; }
};

void PrintTo (const OutputCase& outputCase, std::ostream* stream) { *stream << outputCase.name; }
void PrintTo (const Cut& cut, std::ostream* stream) { *stream << cut.name; }

const Cut cuts[] = {
    { "NearTheStart", 0.0, 100 },
    { "Middle", 0.5, 0 },
    { "FourKiBBeforeTheEnd", 1.0, -4096 },
    { "ThreeKiBBeforeTheEnd", 1.0, -3072 },
    { "TwoKiBBeforeTheEnd", 1.0, -2048 },
    { "OneKiBBeforeTheEnd", 1.0, -1024 },
    { "LastByte", 1.0, -1 },
    { "NoCut", 1.0, 0 },
};
} // namespace

class RenderFullDiskTest : public RenderFixture, public ::testing::WithParamInterface<std::tuple<OutputCase, Cut>>
{
protected:
    juce::StringArray argumentsFor (const juce::String& output) const
    {
        juce::StringArray arguments { "-q", "input.wav", output };
        arguments.addArray (std::get<0> (GetParam()).options);
        return arguments;
    }
};

TEST_P (RenderFullDiskTest, CompletesWholeOrLeavesNothing)
{
    const auto& [outputCase, cut] = GetParam();
    writeSignal ("input.wav", 2);

    const auto reference = juce::String ("reference-") + outputCase.output;
    ASSERT_EQ (render (argumentsFor (reference)).exitCode, 0);
    const auto whole = readBytes (file (reference));
    file (reference).deleteFile();

    file (outputCase.output).replaceWithText (earlierRender);
    const auto run =
        renderWithFileSizeLimit (cut.getLimit ((juce::int64) whole.getSize()), argumentsFor (outputCase.output));

    if (cut.getLimit ((juce::int64) whole.getSize()) >= (juce::int64) whole.getSize())
    {
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (readBytes (file (outputCase.output)), whole);
    }
    else
    {
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (
            run.output.contains ("cannot write " + file (outputCase.output).getFullPathName() + ": File too large"))
            << run.output;
        EXPECT_EQ (file (outputCase.output).loadFileAsString(), earlierRender);
    }

    EXPECT_EQ (listFiles (directory), juce::StringArray ({ "input.wav", outputCase.output }));
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderFullDiskTest,
                          ::testing::Combine (::testing::ValuesIn (outputCases), ::testing::ValuesIn (cuts)),
                          [] (const auto& testParam) {
                              return std::string (std::get<0> (testParam.param).name) +
                                     std::get<1> (testParam.param).name;
                          });

using RenderFullDiskOtherOutputsTest = RenderFixture;

// The saved state and the plot are outputs too: a disk that cannot take them fails the run, which then leaves
// none of its files.
TEST_F (RenderFullDiskOtherOutputsTest, StateOrPlotCutShortLeavesNothing)
{
    // A short mono input, so that its 16-bit render is smaller than the plot and the plot can be cut alone.
    juce::AudioBuffer<float> shortSignal (1, 2000);
    shortSignal.copyFrom (0, 0, makeSignal (1), 0, 0, shortSignal.getNumSamples());
    writeAudio ("input.wav", shortSignal);

    const juce::StringArray arguments { "-q",     "input.wav", "out.wav",      "--bits",     "16",
                                        "--plot", "plot.png",  "--save-state", "saved.state" };
    ASSERT_EQ (render (arguments).exitCode, 0);
    const auto audioSize = file ("out.wav").getSize();
    const auto plotSize = file ("plot.png").getSize();
    const auto stateSize = file ("saved.state").getSize();
    ASSERT_LT (stateSize, audioSize);
    ASSERT_LT (audioSize, plotSize);

    for (const auto& [cutFile, limit] : { std::pair { "saved.state", stateSize - 1 }, { "plot.png", plotSize - 1 } })
    {
        for (const auto* name : { "out.wav", "plot.png", "saved.state" })
            file (name).replaceWithText (earlierRender);

        const auto run = renderWithFileSizeLimit (limit, arguments);

        EXPECT_EQ (run.exitCode, 1) << cutFile << ": " << run.output;
        EXPECT_TRUE (run.output.contains (file (cutFile).getFullPathName() + ": File too large")) << run.output;
        EXPECT_EQ (listFiles (directory), juce::StringArray ({ "input.wav", "out.wav", "plot.png", "saved.state" }));

        for (const auto* name : { "out.wav", "plot.png", "saved.state" })
            EXPECT_EQ (file (name).loadFileAsString(), earlierRender) << cutFile << ": " << name;
    }
}

using RenderFullDiskBatchTest = RenderFixture;

// In a batch, the files finished before the disk filled up stay; the one it filled up on leaves nothing.
TEST_F (RenderFullDiskBatchTest, KeepsTheFilesFinishedBefore)
{
    juce::AudioBuffer<float> shortSignal (2, numSamples / 4);
    shortSignal.copyFrom (0, 0, makeSignal (2), 0, 0, shortSignal.getNumSamples());
    shortSignal.copyFrom (1, 0, makeSignal (2), 1, 0, shortSignal.getNumSamples());
    writeAudio ("a.wav", shortSignal);
    writeSignal ("b.wav", 2);
    ASSERT_TRUE (file ("rendered").createDirectory().wasOk());

    const auto run =
        renderWithFileSizeLimit (file ("b.wav").getSize() / 2, { "-q", "a.wav", "b.wav", "-o", "rendered" });

    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("rendered/b.wav: File too large")) << run.output;
    EXPECT_EQ (listFiles (file ("rendered")), juce::StringArray ({ "a.wav" }));
    EXPECT_EQ (readAudio (file ("rendered/a.wav")).getNumSamples(), shortSignal.getNumSamples());
}
