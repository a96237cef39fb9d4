#include "RenderFixture.h"
#include "input/InputReader.h"

#include <sndfile.h>

namespace
{
struct SourceCase
{
    const char* name;
    const char* extension;
    int format;
    bool vorbis = false;
};

#if VACILLO_SYSTEM_CODECS
constexpr float vorbisTolerance = 0.0f;
#else
// The framework decodes with its own copy of libvorbis, built with other settings: the same decoder, but
// its last bits differ from the system's, which libsndfile uses.
constexpr float vorbisTolerance = 1.0e-5f;
#endif

void PrintTo (const SourceCase& sourceCase, std::ostream* stream) { *stream << sourceCase.name; }

juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> audio ((int) reader.numChannels, (int) reader.lengthInSamples);
    EXPECT_TRUE (reader.read (&audio, 0, audio.getNumSamples(), 0, true, true));
    return audio;
}

std::unique_ptr<InputReader> openWithSndfile (const juce::File& file)
{
    auto result = juce::Result::ok();
    auto reader = InputReader::open (file, result);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return reader;
}
} // namespace

/** The types the framework's own readers took before libsndfile read the inputs: their samples must come
    out the same to the bit, so that every render of them keeps its bytes. */
class SndfileReaderSamplesTest : public RenderFixture, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P (SndfileReaderSamplesTest, ReadsTheSameSamplesAsTheFrameworksReaders)
{
    const auto& source = GetParam();
    const auto input = file (juce::String ("in") + source.extension);

    SF_INFO info {};
    info.format = source.format;
    info.channels = 2;
    info.samplerate = (int) sampleRate;
    SNDFILE* handle = sf_open (input.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
    const auto signal = makeSignal (2);
    std::vector<float> interleaved;

    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back (signal.getSample (c, i));

    sf_writef_float (handle, interleaved.data(), signal.getNumSamples());
    ASSERT_EQ (sf_close (handle), 0);

    const auto framework = openReader (input);
    ASSERT_NE (framework, nullptr);
    const auto sndfile = openWithSndfile (input);
    ASSERT_NE (sndfile, nullptr);

    ASSERT_EQ (sndfile->lengthInSamples, framework->lengthInSamples);
    EXPECT_EQ (sndfile->sampleRate, framework->sampleRate);
    const auto expected = readAll (*framework);
    const auto actual = readAll (*sndfile);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), source.vorbis ? vorbisTolerance : 0.0f)
                << "channel " << c << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Types, SndfileReaderSamplesTest,
    ::testing::Values (SourceCase { "Wav8", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8 },
                       SourceCase { "Wav16", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
                       SourceCase { "Wav24", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
                       SourceCase { "Wav32", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32 },
                       SourceCase { "WavFloat", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT },
                       SourceCase { "WavExtensible24", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24 },
                       SourceCase { "WavExtensibleFloat", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
                       SourceCase { "Aiff8", ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8 },
                       SourceCase { "Aiff16", ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
                       SourceCase { "Aiff24", ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
                       SourceCase { "Aiff32", ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32 },
                       SourceCase { "Flac16", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
                       SourceCase { "Flac24", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
                       SourceCase { "OggVorbis", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true }),
    [] (const auto& testParam) { return std::string (testParam.param.name); });

using SndfileReaderLargeTest = RenderFixture;

/** An RF64 file of more than 4 GiB: a header announcing it, then a sparse stretch of silence. */
TEST_F (SndfileReaderLargeTest, ReadsAnRf64FilePast4GiB)
{
    constexpr juce::int64 numFrames = ((juce::int64) 5 << 30) / 4; // 5 GiB of 16-bit stereo
    const auto input = file ("large.wav");

    juce::MemoryOutputStream header;
    header.write ("RF64", 4);
    header.writeInt (-1);
    header.write ("WAVEds64", 8);
    header.writeInt (28);
    header.writeInt64 (4 + 36 + 24 + 8 + numFrames * 4); // the RF64 chunk's size
    header.writeInt64 (numFrames * 4);                   // the data chunk's size
    header.writeInt64 (numFrames);
    header.writeInt (0); // no table of other chunks' sizes
    writeFormatChunk16BitStereo (header, 44100);
    header.write ("data", 4);
    header.writeInt (-1);
    writeHeaderAndHole (input, header, (juce::int64) header.getDataSize() + numFrames * 4);
    ASSERT_FALSE (HasFatalFailure());

    const auto reader = openWithSndfile (input);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, numFrames);

    juce::AudioBuffer<float> last (2, 1000);
    last.setSample (0, 0, 1.0f);
    EXPECT_TRUE (reader->read (&last, 0, last.getNumSamples(), numFrames - last.getNumSamples(), true, true));
    EXPECT_EQ (last.getMagnitude (0, last.getNumSamples()), 0.0f);
}
