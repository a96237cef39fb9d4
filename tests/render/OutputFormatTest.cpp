#include "output/OutputFormat.h"
#include "input/InputReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
struct LengthCase
{
    const char* output;
    int channels;
    int bits;
    juce::int64 frames;
    bool fits;
};

void PrintTo (const LengthCase& lengthCase, std::ostream* stream)
{
    *stream << lengthCase.output << " " << lengthCase.channels << "x" << lengthCase.bits << " bits, "
            << lengthCase.frames << " frames";
}

/** A stream that keeps the first bytes written to it, where a WAV header goes, and only counts the rest. */
class HeaderKeepingStream : public juce::OutputStream
{
public:
    explicit HeaderKeepingStream (juce::MemoryBlock& headerToFill) : header (headerToFill) {}

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }

    void flush() override {}

    bool write (const void* data, size_t numBytes) override
    {
        if (position < (juce::int64) header.getSize())
            header.copyFrom (data, (int) position,
                             juce::jmin (numBytes, (size_t) ((juce::int64) header.getSize() - position)));

        position += (juce::int64) numBytes;
        return true;
    }

private:
    juce::MemoryBlock& header;
    juce::int64 position = 0;
};

// 2^30 frames of 16-bit stereo: 4 GiB of audio.
constexpr juce::int64 fourGiBStereo16 = (juce::int64) 1 << 30;

const LengthCase lengthCases[] = {
    { "out.aiff", 2, 16, fourGiBStereo16, false },
    { "out.aif", 2, 24, fourGiBStereo16 * 2 / 3, false },
    { "out.aiff", 2, 16, fourGiBStereo16 * 99 / 100, true },
    { "out.aiff", 1, 16, fourGiBStereo16, true },
    // WAV turns into RF64 past 4 GiB, and FLAC counts its frames in 36 bits.
    { "out.wav", 2, 32, fourGiBStereo16 * 4, true },
    { "out.flac", 2, 24, fourGiBStereo16 * 4, true },
    // Audio a few bytes short of 4 GiB: the writer would stay with RIFF, whose size the header overflows.
    { "out.wav", 2, 32, fourGiBStereo16 / 2 - 14, false },
    { "out.wav", 1, 16, fourGiBStereo16 * 2 - 1, false },
    { "out.wav", 2, 32, fourGiBStereo16 / 2 - 512, true },
    { "out.wav", 2, 32, fourGiBStereo16 / 2, true },
};
} // namespace

class OutputFormatLengthTest : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (OutputFormatLengthTest, RefusesARenderTooLongForTheFormatBeforeItStarts)
{
    const auto& length = GetParam();
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (length.output);
    const auto result =
        OutputFormat::forFile (output)->checkLength (output, length.channels, length.bits, length.frames);

    EXPECT_EQ (result.wasOk(), length.fits) << result.getErrorMessage();

    if (! length.fits)
    {
        EXPECT_TRUE (result.getErrorMessage().contains (juce::String (length.output).endsWith (".wav")
                                                            ? "just short of the 4 GiB at which a WAV file becomes RF64"
                                                            : "more than an AIFF file holds"))
            << result.getErrorMessage();
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, OutputFormatLengthTest, ::testing::ValuesIn (lengthCases));

/** The WAV writer past 4 GiB, with a file of its header and a sparse stretch of silence for the audio:
    libsndfile reads it back as RF64 of the whole length. */
TEST (OutputFormatWavTest, Past4GiBTheOutputIsAnRf64File)
{
    constexpr int blockFrames = 1 << 16;
    constexpr juce::int64 numFrames = fourGiBStereo16 + blockFrames;
    juce::MemoryBlock header (256, true);
    juce::int64 dataStart = 0;

    {
        auto* stream = new HeaderKeepingStream (header);
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            OutputFormat::forFile (juce::File ("/out.wav"))->create()->createWriterFor (stream, 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        dataStart = stream->getPosition();

        const std::vector<int> silence (blockFrames);
        const int* channels[] = { silence.data(), silence.data() };

        for (juce::int64 done = 0; done < numFrames; done += blockFrames)
            ASSERT_TRUE (writer->write (channels, blockFrames));
    }

    EXPECT_EQ (juce::String (static_cast<const char*> (header.getData()), 4), "RF64");

    juce::TemporaryFile file (".wav");
    ASSERT_TRUE (file.getFile().replaceWithData (header.getData(), (size_t) dataStart));
    ASSERT_EQ (truncate (file.getFile().getFullPathName().toRawUTF8(), (off_t) (dataStart + numFrames * 4)), 0);

    auto result = juce::Result::ok();
    const auto reader = InputReader::open (file.getFile(), result);
    ASSERT_NE (reader, nullptr) << result.getErrorMessage();
    EXPECT_EQ (reader->lengthInSamples, numFrames);
    EXPECT_EQ (reader->numChannels, 2u);
}
