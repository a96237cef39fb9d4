#include "RenderFixture.h"

// Renders that involve no dither keep their bytes from one version of the renderer to the next: floating
// point outputs, and integer ones with --dither none. The files in data/ were rendered by the renderer of
// version 6 as it was before its input and output were reworked.

namespace
{
struct ReferenceCase
{
    const char* name;
    const char* input;
    juce::StringArray options;
    const char* reference;
};

const ReferenceCase referenceCases[] = {
    { "StereoFloatWav",
      "stereo-input.wav",
      { "--seed", "7", "--pitch-amount", "60", "--dynamics-speed", "5" },
      "stereo-float.wav" },
    { "Stereo16BitWavUndithered",
      "stereo-input.wav",
      { "--seed", "7", "--pitch-amount", "60", "--dynamics-speed", "5", "--bits", "16", "--dither", "none" },
      "stereo-16-none.wav" },
    { "Stereo24BitAiffUndithered",
      "stereo-input.wav",
      { "--seed", "7", "--pitch-amount", "60", "--dynamics-speed", "5", "--dither", "none" },
      "stereo-24-none.aiff" },
    { "MonoFloatWav", "mono-input.wav", { "--seed", "3", "--pitch-stereo", "0" }, "mono-float.wav" },
    { "MonoFlacUndithered",
      "mono-input.wav",
      { "--seed", "3", "--pitch-stereo", "0", "--dither", "none" },
      "mono-24-none.flac" },
};

void PrintTo (const ReferenceCase& referenceCase, std::ostream* stream) { *stream << referenceCase.name; }

juce::File dataFile (const char* name) { return juce::File (VACILLO_RENDER_TEST_DATA).getChildFile (name); }
} // namespace

class RenderReferenceTest : public RenderFixture, public ::testing::WithParamInterface<ReferenceCase>
{
};

TEST_P (RenderReferenceTest, KeepsTheBytesOfEarlierVersions)
{
    const auto& reference = GetParam();
    const auto output = file ("out" + dataFile (reference.reference).getFileExtension());

    for (const auto* blockSize : { "512", "1", "65536" })
    {
        auto arguments = reference.options;
        arguments.addArray ({ "-q", "--block-size", blockSize, dataFile (reference.input).getFullPathName(),
                              output.getFullPathName() });
        const auto run = render (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

#if ! VACILLO_SYSTEM_CODECS
        // A JUCE source tree encodes FLAC with a libFLAC of its own, whose frames may differ from the system's.
        if (output.hasFileExtension (".flac"))
        {
            const auto expected = readAudio (dataFile (reference.reference));
            const auto actual = readAudio (output);
            ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (0, i), expected.getSample (0, i)) << "sample " << i;

            continue;
        }
#endif

        EXPECT_EQ (readBytes (output), readBytes (dataFile (reference.reference))) << "block size " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P (Outputs, RenderReferenceTest, ::testing::ValuesIn (referenceCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
