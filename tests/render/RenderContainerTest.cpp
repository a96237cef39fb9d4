#include "ContainerFiles.h"
#include "RenderFixture.h"

#include <cmath>
#include <cstring>
#include <functional>

// Files in the chunked containers, as taggers, recorders and other tools leave them: metadata before and
// after the audio, chunks of odd sizes with their pad byte, sizes a recorder could not go back to fill in.
// Whole, they render at full length; cut short anywhere before the audio's announced end, they are refused,
// whatever precedes the audio.

using namespace ContainerFiles;

namespace
{
constexpr auto cutShort = "cut short: its header announces 4410 frames, the file holds";

struct ContainerCase
{
    const char* name;
    std::function<Layout (const Shape&)> make;
    Shape shape;
    const char* refusedAs = cutShort; // what the library says where it refuses a cut file itself
};

// libsndfile refuses a CAF file cut in its audio itself, before the renderer measures it.
constexpr auto cafRefusal = "cannot read this CAF file";

const ContainerCase containerCases[] = {
    { "WavMetadataBefore", [] (const Shape& s) { return makeRiff ("RIFF", false, s); }, metadataBefore },
    { "WavMetadataAround", [] (const Shape& s) { return makeRiff ("RIFF", false, s); }, metadataAround },
    { "WavRecorded", [] (const Shape& s) { return makeRiff ("RIFF", false, s); }, recordedAfterMetadata },
    { "RifxMetadataAround", [] (const Shape& s) { return makeRiff ("RIFX", true, s); }, metadataAround },
    { "Rf64MetadataAround", [] (const Shape& s) { return makeRf64 ("RF64", s); }, metadataAround },
    { "Wave64MetadataAround", makeWave64, metadataAround },
    { "AiffMetadataAround", [] (const Shape& s) { return makeAiff (false, s); }, metadataAround },
    { "AiffCMetadataBefore", [] (const Shape& s) { return makeAiff (true, s); }, metadataBefore },
    { "AiffRecorded", [] (const Shape& s) { return makeAiff (false, s); }, recordedAfterMetadata },
    { "CafMetadataAround", makeCaf, metadataAround, cafRefusal },
};

void PrintTo (const ContainerCase& containerCase, std::ostream* stream) { *stream << containerCase.name; }

} // namespace

class RenderContainerTest : public RenderFixture, public ::testing::WithParamInterface<ContainerCase>
{
protected:
    /** Renders the file cut at `size` bytes (all of it without one); the exit status and the output's frames. */
    std::pair<int, int> renderCut (const Bytes& bytes, size_t size)
    {
        const auto input = file ("in.audio");
        const auto output = file ("out.wav");
        output.deleteFile();
        EXPECT_TRUE (input.replaceWithData (bytes.data(), juce::jmin (size, bytes.size())));

        const auto run = render ({ "-q", "in.audio", "out.wav" });
        lastOutput = run.output;

        if (run.exitCode != 0)
        {
            EXPECT_FALSE (output.exists()) << run.output;
            EXPECT_TRUE (run.output.startsWith ("vacillo-render: " + input.getFullPathName() + ": ")) << run.output;
            return { run.exitCode, 0 };
        }

        return { run.exitCode, readAudio (output).getNumSamples() };
    }

    juce::String lastOutput;
};

TEST_P (RenderContainerTest, RendersWholeFilesWholeAndRefusesCutOnes)
{
    const auto& container = GetParam();
    const auto layout = container.make (container.shape);
    const auto& bytes = layout.bytes;
    const auto audioEnd = layout.audioStart + audioBytes;
    const bool sizeOpen = container.shape.sizeLeftOpen;

    EXPECT_EQ (renderCut (bytes, bytes.size()), std::make_pair (0, frames)) << lastOutput;

    // With its size left open, the audio runs to where the file ends: nothing announced is missing.
    const auto cutInTheAudio = layout.audioStart + audioBytes / 2 + 1;
    const auto [status, length] = renderCut (bytes, cutInTheAudio);

    if (sizeOpen)
    {
        EXPECT_EQ (status, 0) << lastOutput;
        EXPECT_EQ (length, (int) (audioBytes / 2 + 1) / (channels * 2)) << lastOutput;
        return;
    }

    const auto saysItIsCut = [&]
    { return lastOutput.contains (cutShort) || lastOutput.contains (container.refusedAs); };
    EXPECT_EQ (status, 1) << "cut in the audio";
    EXPECT_TRUE (saysItIsCut()) << lastOutput;

    EXPECT_EQ (renderCut (bytes, audioEnd - 1).first, 1) << "one byte short";
    EXPECT_TRUE (saysItIsCut()) << lastOutput;
    EXPECT_EQ (renderCut (bytes, layout.audioStart).first, 1) << "cut where the audio starts";

    if (container.shape.metadataBefore)
    {
        EXPECT_EQ (renderCut (bytes, layout.audioStart - 700).first, 1) << "cut in the metadata before the audio";
    }

    if (container.shape.metadataAfter)
    {
        EXPECT_EQ (renderCut (bytes, audioEnd + 100), std::make_pair (0, frames)) << "cut after the audio";
    }
}

INSTANTIATE_TEST_SUITE_P (Containers, RenderContainerTest, ::testing::ValuesIn (containerCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

/** The same with files another tool wrote: sox, with a comment where its container holds one. */
struct SoxCase
{
    const char* name;
    const char* extension;
};

class RenderSoxContainerTest : public RenderFixture, public ::testing::WithParamInterface<SoxCase>
{
};

TEST_P (RenderSoxContainerTest, RendersWholeFilesWholeAndRefusesCutOnes)
{
    const auto input = file (juce::String ("sox.") + GetParam().extension);
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-n", "--comment", "Take 3, studio B", "-r", "44100", "-c", "2",
                                                "-b", "16", input.getFullPathName(), "synth", "0.1", "sine", "440" }));
    sox.waitForProcessToFinish (30000);
    ASSERT_EQ (sox.getExitCode(), 0u);

    const auto whole = readBytes (input);
    const auto run = render ({ "-q", input.getFileName(), "out.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readAudio (file ("out.wav")).getNumSamples(), 4410);

    for (const auto cutFromTheEnd : { (size_t) 1, (size_t) 2000, whole.getSize() / 3 })
    {
        ASSERT_TRUE (input.replaceWithData (whole.getData(), whole.getSize() - cutFromTheEnd));
        file ("cut.wav").deleteFile();
        const auto cut = render ({ "-q", input.getFileName(), "cut.wav" });
        EXPECT_EQ (cut.exitCode, 1) << cutFromTheEnd << " bytes short: " << cut.output;
        EXPECT_FALSE (file ("cut.wav").exists());
    }
}

INSTANTIATE_TEST_SUITE_P (Types, RenderSoxContainerTest,
                          ::testing::Values (SoxCase { "Wav", "wav" }, SoxCase { "Aiff", "aiff" },
                                             SoxCase { "AiffC", "aifc" }, SoxCase { "Wave64", "w64" },
                                             SoxCase { "Caf", "caf" }),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
