#include "RenderFixture.h"
#include "input/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <functional>

namespace
{
constexpr int framesMade = 4410;

enum class Damage
{
    none,
    cutInHeader,    // an interrupted copy that kept only the first bytes
    cutInData,      // one that stopped in the audio
    cutInLastFrame, // one that lost the final byte
    lyingLength,    // a data chunk announcing twice the bytes it holds
    garbled,        // bytes overwritten in the middle of the file
    cutAtAPage,     // an Ogg stream that ends where one of its pages does, before its last
    lengthLeftOut,  // a FLAC stream whose header gives no length, as a stream written to a pipe leaves it
    sizeOfNothing,  // a WAV data chunk whose size says 0, with the audio after it
    flipped         // one byte in the middle inverted, as a bad sector or a bad copy leaves it
};

struct InputCase
{
    const char* name;
    int format; // libsndfile's type and encoding
    int channels;
    int sampleRate;
    int frames;
    Damage damage;
    int exitCode;
    const char* message; // with status 0, the output's length in frames is `length`
    int length = framesMade;
};

constexpr int wav = SF_FORMAT_WAV;
constexpr int aiff = SF_FORMAT_AIFF;

const InputCase inputCases[] = {
    // What was read before, and must stay so.
    { "Wav8", wav | SF_FORMAT_PCM_U8, 2, 44100, framesMade, Damage::none, 0, "" },
    { "Wav16Mono", wav | SF_FORMAT_PCM_16, 1, 8000, framesMade, Damage::none, 0, "" },
    { "Wav24", wav | SF_FORMAT_PCM_24, 2, 384000, framesMade, Damage::none, 0, "" },
    { "Wav32", wav | SF_FORMAT_PCM_32, 2, 44100, framesMade, Damage::none, 0, "" },
    { "WavFloat", wav | SF_FORMAT_FLOAT, 2, 44100, framesMade, Damage::none, 0, "" },
    { "WavExtensible24", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 48000, framesMade, Damage::none, 0, "" },
    { "WavExtensibleFloat", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 48000, framesMade, Damage::none, 0, "" },
    { "Aiff16", aiff | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::none, 0, "" },
    { "Aiff24", aiff | SF_FORMAT_PCM_24, 1, 96000, framesMade, Damage::none, 0, "" },
    { "Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::none, 0, "" },
    { "Flac24At192k", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 192000, framesMade, Damage::none, 0, "" },
    { "OggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, framesMade, Damage::none, 0, "" },
    { "EmptyWav", wav | SF_FORMAT_PCM_16, 2, 44100, 0, Damage::none, 0, "", 0 },
    { "OneFrame", wav | SF_FORMAT_PCM_24, 2, 44100, 1, Damage::none, 0, "", 1 },

    // What studios hand over besides.
    { "WavDouble", wav | SF_FORMAT_DOUBLE, 2, 44100, framesMade, Damage::none, 0, "" },
    { "WavMuLaw", wav | SF_FORMAT_ULAW, 2, 8000, framesMade, Damage::none, 0, "" },
    { "WavALaw", wav | SF_FORMAT_ALAW, 1, 8000, framesMade, Damage::none, 0, "" },
    // ADPCM comes in whole blocks, the last one filled out with silence by the encoder, which the fact chunk
    // leaves out; libsndfile's IMA ADPCM in stereo counts half the frames there, and renders whole blocks.
    { "WavImaAdpcm", wav | SF_FORMAT_IMA_ADPCM, 2, 44100, framesMade, Damage::none, 0, "", 6123 },
    { "WavMsAdpcm", wav | SF_FORMAT_MS_ADPCM, 2, 44100, framesMade, Damage::none, 0, "" },
    { "AiffCFloat", aiff | SF_FORMAT_FLOAT, 2, 44100, framesMade, Damage::none, 0, "" },
    { "AiffCDouble", aiff | SF_FORMAT_DOUBLE, 2, 44100, framesMade, Damage::none, 0, "" },
    { "Rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, 48000, framesMade, Damage::none, 0, "" },
    { "Wave64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2, 48000, framesMade, Damage::none, 0, "" },
    { "Caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, 48000, framesMade, Damage::none, 0, "" },
    { "OggOpus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, framesMade, Damage::none, 0, "" },

    // Refused, saying what the file is.
    { "ThreeChannels", wav | SF_FORMAT_PCM_16, 3, 44100, framesMade, Damage::none, 1, "has 3 channels" },
    { "WavCutInHeader", wav | SF_FORMAT_PCM_24, 2, 44100, framesMade, Damage::cutInHeader, 1,
      "cannot read this WAV file" },
    { "FlacCutInHeader", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::cutInHeader, 1,
      "cannot read this FLAC file" },

    // Damaged: refused, with the frames announced and held.
    { "WavCutInData", wav | SF_FORMAT_PCM_24, 2, 44100, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames, the file holds 2643" },
    { "WavCutInLastFrame", wav | SF_FORMAT_PCM_24, 2, 44100, framesMade, Damage::cutInLastFrame, 1,
      "cut short: its header announces 4410 frames, the file holds 4409" },
    { "WavLyingLength", wav | SF_FORMAT_PCM_24, 2, 44100, framesMade, Damage::lyingLength, 1,
      "cut short: its header announces 8820 frames, the file holds 4410" },
    { "WavFloatCutInData", wav | SF_FORMAT_FLOAT, 1, 44100, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames, the file holds" },
    { "WavMuLawCutInData", wav | SF_FORMAT_ULAW, 2, 8000, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames" },
    { "WavImaAdpcmCutInData", wav | SF_FORMAT_IMA_ADPCM, 2, 44100, framesMade, Damage::cutInData, 1, "cut short" },
    { "Aiff24CutInData", aiff | SF_FORMAT_PCM_24, 2, 44100, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames, the file holds" },
    { "Aiff16CutInLastFrame", aiff | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::cutInLastFrame, 1,
      "cut short: its header announces 4410 frames, the file holds 4409" },
    { "AiffCFloatCutInData", aiff | SF_FORMAT_FLOAT, 2, 44100, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames" },
    { "Rf64CutInData", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, 48000, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames" },
    { "Wave64CutInData", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000, framesMade, Damage::cutInData, 1,
      "cut short: its header announces 4410 frames" },
    { "CafCutInData", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, 48000, framesMade, Damage::cutInData, 1,
      "cannot read this CAF file" },
    { "FlacCutInData", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 44100, framesMade, Damage::cutInData, 1,
      "cut short or damaged: its header announces 4410 frames, the decoder reads 0" },
    { "FlacCutInLastFrame", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::cutInLastFrame, 1,
      "cut short or damaged: its header announces 4410 frames, the decoder reads 4096" },
    { "FlacGarbled", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 22050, Damage::garbled, 1, "or after it: " },
    // One damaged frame: the FLAC decoder says so, and would go on with silence in its place.
    { "FlacFlippedByte", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 22050, Damage::flipped, 1, "or after it: " },
    // An Ogg stream cut anywhere lacks its last page.
    { "OggVorbisCutInData", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, framesMade, Damage::cutInData, 1,
      "cut short: the stream ends without its last page" },
    { "OggVorbisCutInLastFrame", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 22050, Damage::cutInLastFrame, 1,
      "cut short: the stream ends without its last page" },
    { "OggOpusCutInData", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, framesMade, Damage::cutInData, 1,
      "cut short: the stream ends without its last page" },
    { "OggOpusCutInLastFrame", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, 22050, Damage::cutInLastFrame, 1,
      "cut short: the stream ends without its last page" },
    { "OggVorbisCutAtAPage", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 22050, Damage::cutAtAPage, 1,
      "cut short: the stream ends without its last page" },
    { "OggOpusCutAtAPage", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, 22050, Damage::cutAtAPage, 1,
      "cut short: the stream ends without its last page" },

    // No length to check against: refused, since a file cut short would look the same.
    { "FlacWithoutLength", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::lengthLeftOut, 1,
      "its header gives no length, so whether it is whole cannot be told" },
    { "WavOfNoAnnouncedSize", wav | SF_FORMAT_PCM_16, 2, 44100, framesMade, Damage::sizeOfNothing, 1,
      "its header announces no audio, yet" },
};

void PrintTo (const InputCase& inputCase, std::ostream* stream) { *stream << inputCase.name; }

/** A file of the signal's first frames in this type and encoding, made by libsndfile. */
void writeWithSndfile (const juce::File& file, const juce::AudioBuffer<float>& signal, int format, int sampleRate,
                       int frames)
{
    const auto channels = signal.getNumChannels();
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);

    std::vector<float> interleaved ((size_t) (frames * channels));

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = signal.getSample (c, i);

    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), frames), frames);
    EXPECT_EQ (sf_close (handle), 0);
}

/** Where each page of an Ogg stream starts, and where the last one ends: a page is its header's 27 bytes,
    its segment table, then its segments. */
std::vector<size_t> findOggPages (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    std::vector<size_t> starts { 0 };

    while (starts.back() + 27 <= bytes.getSize())
    {
        const size_t start = starts.back();
        const size_t numSegments = data[start + 26];
        size_t pageSize = 27 + numSegments;

        for (size_t i = 0; i < numSegments; ++i)
            pageSize += data[start + 27 + i];

        starts.push_back (start + pageSize);
    }

    return starts;
}

/** Rewrites the size of a WAV file's data chunk; the RIFF size stays as it was. */
void writeDataChunkSize (juce::MemoryBlock& bytes, const std::function<uint32_t (uint32_t)>& newSize)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto offset = (size_t) (std::search (data, data + bytes.getSize(), "data", "data" + 4) - data) + 4;
    ASSERT_LT (offset, bytes.getSize());
    uint32_t size;
    bytes.copyTo (&size, (int) offset, sizeof (size));
    size = juce::ByteOrder::swapIfBigEndian (newSize (juce::ByteOrder::swapIfBigEndian (size)));
    bytes.copyFrom (&size, (int) offset, sizeof (size));
}

void damage (const juce::File& file, Damage how)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    switch (how)
    {
    case Damage::none:
        return;
    case Damage::cutInHeader:
        bytes.setSize (30);
        break;
    case Damage::cutInData:
        bytes.setSize (bytes.getSize() * 3 / 5);
        break;
    case Damage::cutInLastFrame:
        bytes.setSize (bytes.getSize() - 1);
        break;
    case Damage::flipped:
        bytes[bytes.getSize() / 2] = (char) ~bytes[bytes.getSize() / 2];
        break;
    case Damage::garbled:
        for (auto i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 40; ++i)
            bytes[i] = (char) ~bytes[i];
        break;
    case Damage::cutAtAPage:
    {
        // Just before the last page.
        const auto pages = findOggPages (bytes);
        ASSERT_GE (pages.size(), 3u);
        ASSERT_EQ (pages.back(), bytes.getSize());
        bytes.setSize (pages[pages.size() - 2]);
        break;
    }
    case Damage::lengthLeftOut:
        // STREAMINFO's 36-bit count of samples, after "fLaC", the block's header and 13 bytes of the block.
        bytes[21] = (char) (bytes[21] & 0xf0);
        std::fill_n (static_cast<char*> (bytes.getData()) + 22, 4, 0);
        break;
    case Damage::sizeOfNothing:
        writeDataChunkSize (bytes, [] (uint32_t) { return 0u; });
        break;
    case Damage::lyingLength:
        writeDataChunkSize (bytes, [] (uint32_t size) { return 2 * size; });
        break;
    }

    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}
} // namespace

class RenderInputTest : public RenderFixture, public ::testing::WithParamInterface<InputCase>
{
protected:
    juce::StringArray listRendered() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (file ("rendered"), false))
            names.add (entry.getFile().getFileName());

        return names;
    }
};

TEST_P (RenderInputTest, RendersAtTheInputsRateAndLengthOrRefusesItByName)
{
    const auto& input = GetParam();
    writeWithSndfile (file ("in.audio"), makeSignal (input.channels), input.format, input.sampleRate, input.frames);
    damage (file ("in.audio"), input.damage);

    const auto run = render ({ "in.audio", "out.wav" });
    EXPECT_EQ (run.exitCode, input.exitCode) << run.output;

    if (input.exitCode != 0)
    {
        EXPECT_TRUE (run.output.startsWith ("vacillo-render: " + file ("in.audio").getFullPathName() + ": "))
            << run.output;
        EXPECT_TRUE (run.output.contains (input.message)) << run.output;
        EXPECT_FALSE (file ("out.wav").exists());

        // In a batch too the damaged file leaves no output. (Damage found when the file is opened stops the
        // run before anything is written; damage the decoder meets later keeps the files finished before it.)
        writeSignal ("whole.wav", 2);
        ASSERT_TRUE (file ("rendered").createDirectory().wasOk());
        EXPECT_EQ (render ({ "whole.wav", "in.audio", "-o", "rendered" }).exitCode, input.exitCode);
        EXPECT_FALSE (listRendered().contains ("in.wav")) << listRendered().joinIntoString (" ");
        return;
    }

    const auto output = openReader (file ("out.wav"));
    ASSERT_NE (output, nullptr);
    EXPECT_EQ ((int) output->numChannels, input.channels);
    EXPECT_EQ (output->sampleRate, input.sampleRate);
    EXPECT_EQ (output->lengthInSamples, input.length);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderInputTest, ::testing::ValuesIn (inputCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

/** An Ogg stream four times the signal's length, long enough to have pages between its headers and its last. */
class RenderOggDamageTest : public RenderFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P (RenderOggDamageTest, PageDamagedInTheMiddleIsRefused)
{
    // A page whose checksum fails, which the decoder would skip.
    constexpr int frames = 4 * numSamples;
    const auto piece = makeSignal (2);
    juce::AudioBuffer<float> signal (2, frames);

    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
            signal.copyFrom (c, i * numSamples, piece, c, 0, numSamples);

    const auto encoding = GetParam();
    writeWithSndfile (file ("in.ogg"), signal, SF_FORMAT_OGG | encoding, encoding == SF_FORMAT_OPUS ? 48000 : 44100,
                      frames);

    auto bytes = readBytes (file ("in.ogg"));
    const auto pages = findOggPages (bytes);
    ASSERT_GE (pages.size(), 5u) << "headers, two pages of audio and the end";
    const auto middle = (pages[pages.size() - 3] + pages[pages.size() - 2]) / 2;
    static_cast<char*> (bytes.getData())[middle] ^= 0x5a;
    ASSERT_TRUE (file ("in.ogg").replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = render ({ "in.ogg", "out.wav" });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("fails its checksum")) << run.output;
    EXPECT_FALSE (file ("out.wav").exists());
}

INSTANTIATE_TEST_SUITE_P (Encodings, RenderOggDamageTest, ::testing::Values (SF_FORMAT_VORBIS, SF_FORMAT_OPUS),
                          [] (const auto& testParam)
                          { return std::string (testParam.param == SF_FORMAT_OPUS ? "Opus" : "Vorbis"); });

/** Files the framework's own writers made, as another program would. */
class RenderInputFormatTest : public RenderFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (RenderInputFormatTest, ReadsTheFormatAndKeepsItsRateAndLength)
{
    writeSignal (GetParam(), 2);

    const auto run = render ({ GetParam(), "out.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto output = openReader (file ("out.wav"));
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->numChannels, 2u);
    EXPECT_EQ (output->sampleRate, sampleRate);
    EXPECT_EQ (output->lengthInSamples, numSamples);
}

INSTANTIATE_TEST_SUITE_P (
    Formats, RenderInputFormatTest, ::testing::Values ("in.aiff", "in.flac", "in.ogg"),
    [] (const auto& testParam)
    { return juce::String (testParam.param).fromLastOccurrenceOf (".", false, false).toStdString(); });
