#include "Bytes.h"
#include "ContainerLayout.h"
#include "RenderFixture.h"

#include <cmath>
#include <cstring>
#include <functional>

// Files in the chunked containers, as taggers, recorders and other tools leave them: metadata before and
// after the audio, chunks of odd sizes with their pad byte, sizes a recorder could not go back to fill in.
// Whole, they render at full length; cut short anywhere before the audio's announced end, they are refused,
// whatever precedes the audio.

namespace
{
constexpr int frames = 4410;
constexpr int channels = 2;
constexpr int audioBytes = frames * channels * 2; // 16-bit

Bytes makeAudio (bool bigEndian)
{
    Bytes audio;

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            appendNumber (audio, (juce::uint16) (juce::int16) (9000.0 * std::sin (0.02 * (c + 1) * i)), 2, bigEndian);

    return audio;
}

Bytes text (const juce::String& value, size_t length)
{
    Bytes bytes (length, (juce::uint8) 'x');
    std::copy_n (value.toRawUTF8(), juce::jmin (length, (size_t) value.getNumBytesAsUTF8()), bytes.begin());
    bytes.back() = 0;
    return bytes;
}

/** What taggers and DAWs write into a WAV file before its audio: eight 300-character tags, a broadcast
    extension, iXML, cue points, and where the library reads past them (not in RF64, whose reader stops at
    them), an ID3 tag, a chunk no one knows and sizes that need a pad byte. */
Bytes wavMetadata (bool bigEndian, bool withUnknownChunks = true)
{
    Bytes info;
    append (info, "INFO");

    for (const auto* tag : { "INAM", "IART", "ICMT", "ICOP", "IPRD", "ISFT", "IENG", "IGNR" })
    {
        const auto tagChunk = chunk (tag, text (tag, 300), bigEndian);
        append (info, tagChunk.data(), tagChunk.size());
    }

    Bytes metadata;

    for (const auto& piece : { chunk ("LIST", info, bigEndian), chunk ("bext", text ("Studio B", 602), bigEndian),
                               chunk ("iXML", text ("<BWFXML></BWFXML>", withUnknownChunks ? 2049 : 2048), bigEndian),
                               chunk ("cue ", Bytes (28, 0), bigEndian) })
        append (metadata, piece.data(), piece.size());

    if (withUnknownChunks)
        for (const auto& piece :
             { chunk ("id3 ", text ("ID3", 1001), bigEndian), chunk ("ZZZZ", Bytes (5, 7), bigEndian) })
            append (metadata, piece.data(), piece.size());

    return metadata;
}

Bytes wavFormat (bool bigEndian)
{
    Bytes format;
    appendNumber (format, 1, 2, bigEndian);
    appendNumber (format, channels, 2, bigEndian);
    appendNumber (format, 44100, 4, bigEndian);
    appendNumber (format, 44100 * channels * 2, 4, bigEndian);
    appendNumber (format, channels * 2, 2, bigEndian);
    appendNumber (format, 16, 2, bigEndian);
    return format;
}

/** Where a file's audio lies, so that a test can cut it there. */
struct Layout
{
    Bytes bytes;
    size_t audioStart = 0;
};

struct Shape
{
    bool metadataBefore = false;
    bool metadataAfter = false;
    bool sizeLeftOpen = false; // the audio's size as a recorder that cannot go back leaves it
};

Layout makeRiff (const char* magic, bool bigEndian, const Shape& shape, bool withUnknownChunks = true)
{
    Bytes body;
    append (body, "WAVE");
    const auto format = chunk ("fmt ", wavFormat (bigEndian), bigEndian);
    append (body, format.data(), format.size());

    if (shape.metadataBefore)
    {
        const auto metadata = wavMetadata (bigEndian, withUnknownChunks);
        append (body, metadata.data(), metadata.size());
    }

    const auto audio = chunk ("data", makeAudio (bigEndian), bigEndian, shape.sizeLeftOpen ? 0xffffffff : audioBytes);
    const auto audioStart = 8 + body.size() + 8;
    append (body, audio.data(), audio.size());

    if (shape.metadataAfter)
    {
        const auto metadata = wavMetadata (bigEndian, withUnknownChunks);
        append (body, metadata.data(), metadata.size());
    }

    Bytes file;
    append (file, magic);
    appendNumber (file, body.size(), 4, bigEndian);
    append (file, body.data(), body.size());
    return { file, audioStart };
}

/** RF64 and BW64: the sizes in a ds64 chunk, all ones where the RIFF sizes would be. */
Layout makeRf64 (const char* magic, const Shape& shape)
{
    auto layout = makeRiff ("RIFF", false, shape, false);
    auto& bytes = layout.bytes;

    Bytes ds64;
    appendNumber (ds64, bytes.size() - 8 + 36, 8, false);
    appendNumber (ds64, shape.sizeLeftOpen ? ~(juce::uint64) 0 : audioBytes, 8, false);
    appendNumber (ds64, frames, 8, false);
    appendNumber (ds64, 0, 4, false);
    const auto ds64Chunk = chunk ("ds64", ds64);

    std::copy_n (magic, 4, bytes.begin());
    std::fill_n (bytes.begin() + 4, 4, 0xff);
    bytes.insert (bytes.begin() + 12, ds64Chunk.begin(), ds64Chunk.end());
    layout.audioStart += ds64Chunk.size();

    // The data chunk's own size is all ones.
    std::fill_n (bytes.begin() + (long) layout.audioStart - 4, 4, 0xff);
    return layout;
}

Bytes guid (const char* name)
{
    Bytes bytes;
    append (bytes, name);
    const juce::uint8 rest[] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
    append (bytes, rest, sizeof (rest));
    return bytes;
}

/** A Wave64 chunk: a GUID, a 64-bit size that counts the header, and padding to 8 bytes. */
Bytes wave64Chunk (const Bytes& id, const Bytes& body, juce::uint64 size)
{
    Bytes bytes = id;
    appendNumber (bytes, size, 8, false);
    append (bytes, body.data(), body.size());
    bytes.resize ((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

Layout makeWave64 (const Shape& shape)
{
    const Bytes riff { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
    const auto metadata =
        wave64Chunk ({ 'Z', 'Z', 'Z', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, text ("metadata", 3001), 24 + 3001);
    const auto format = wavFormat (false);

    Bytes body = guid ("wave");
    const auto formatChunk = wave64Chunk (guid ("fmt "), format, 24 + format.size());
    append (body, formatChunk.data(), formatChunk.size());

    if (shape.metadataBefore)
        append (body, metadata.data(), metadata.size());

    const auto audioStart = 24 + body.size() + 24;
    const auto audio =
        wave64Chunk (guid ("data"), makeAudio (false), shape.sizeLeftOpen ? ~(juce::uint64) 0 : 24 + audioBytes);
    append (body, audio.data(), audio.size());

    if (shape.metadataAfter)
        append (body, metadata.data(), metadata.size());

    Bytes file = riff;
    appendNumber (file, 24 + body.size(), 8, false);
    append (file, body.data(), body.size());
    return { file, audioStart };
}

Layout makeAiff (bool compressedType, const Shape& shape)
{
    Bytes common;
    appendNumber (common, channels, 2, true);
    appendNumber (common, frames, 4, true);
    appendNumber (common, 16, 2, true);
    const juce::uint8 rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    append (common, rate44100, sizeof (rate44100));

    Bytes body;
    append (body, compressedType ? "AIFC" : "AIFF");

    if (compressedType)
    {
        append (common, "NONE");
        const juce::uint8 name[] = { 14, 'n', 'o', 't', ' ', 'c', 'o', 'm', 'p', 'r', 'e', 's', 's', 'e', 'd', 0 };
        append (common, name, sizeof (name));
        const auto version = chunk ("FVER", { 0xa2, 0x80, 0x51, 0x40 }, true);
        append (body, version.data(), version.size());
    }

    Bytes metadata;

    for (const auto& piece :
         { chunk ("NAME", text ("Take 3", 301), true), chunk ("ANNO", text ("Studio B", 2000), true),
           chunk ("ID3 ", text ("ID3", 1001), true), chunk ("ZZZZ", Bytes (7, 1), true) })
        append (metadata, piece.data(), piece.size());

    const auto commonChunk = chunk ("COMM", common, true);
    append (body, commonChunk.data(), commonChunk.size());

    if (shape.metadataBefore)
        append (body, metadata.data(), metadata.size());

    // The sound data: an offset of 4 bytes to the audio, which DAWs use to align it, and a block size.
    Bytes sound;
    appendNumber (sound, 4, 4, true);
    appendNumber (sound, 0, 4, true);
    appendNumber (sound, 0, 4, true);
    const auto audio = makeAudio (true);
    append (sound, audio.data(), audio.size());
    const auto audioStart = 8 + body.size() + 8 + 12;
    const auto soundChunk = chunk ("SSND", sound, true, shape.sizeLeftOpen ? 0xffffffff : sound.size());
    append (body, soundChunk.data(), soundChunk.size());

    if (shape.metadataAfter)
        append (body, metadata.data(), metadata.size());

    Bytes file;
    append (file, "FORM");
    appendNumber (file, body.size(), 4, true);
    append (file, body.data(), body.size());
    return { file, audioStart };
}

Bytes cafChunk (const char* type, const Bytes& body, juce::uint64 size)
{
    Bytes bytes;
    append (bytes, type);
    appendNumber (bytes, size, 8, true);
    append (bytes, body.data(), body.size());
    return bytes;
}

Layout makeCaf (const Shape& shape)
{
    Bytes description;
    const double rate = 44100.0;
    juce::uint64 rateBits;
    std::memcpy (&rateBits, &rate, sizeof (rateBits));
    appendNumber (description, rateBits, 8, true);
    append (description, "lpcm");
    appendNumber (description, 0, 4, true); // big-endian integers
    appendNumber (description, channels * 2, 4, true);
    appendNumber (description, 1, 4, true);
    appendNumber (description, channels, 4, true);
    appendNumber (description, 16, 4, true);

    Bytes information;
    appendNumber (information, 1, 4, true);
    append (information, "title\0Take 3\0", 13);

    Bytes file;
    append (file, "caff");
    appendNumber (file, 0x00010000, 4, true);

    for (const auto& piece : { cafChunk ("desc", description, description.size()) })
        append (file, piece.data(), piece.size());

    if (shape.metadataBefore)
        for (const auto& piece : { cafChunk ("info", information, information.size()),
                                   cafChunk ("free", Bytes (4000, 0), 4000), cafChunk ("ZZZZ", Bytes (13, 1), 13) })
            append (file, piece.data(), piece.size());

    Bytes data (4, 0); // the edit count
    const auto audio = makeAudio (true);
    append (data, audio.data(), audio.size());
    const auto audioStart = file.size() + 12 + 4;
    const auto dataChunk = cafChunk ("data", data, shape.sizeLeftOpen ? ~(juce::uint64) 0 : data.size());
    append (file, dataChunk.data(), dataChunk.size());

    // A chunk after the audio; a size left open makes the data chunk the last.
    if (shape.metadataAfter && ! shape.sizeLeftOpen)
    {
        const auto after = cafChunk ("info", information, information.size());
        append (file, after.data(), after.size());
    }

    return { file, audioStart };
}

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

const Shape metadataBefore { true, false, false };
const Shape metadataAround { true, true, false };
const Shape recordedAfterMetadata { true, false, true };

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

/** The walk on its own, also over forms of the containers that the library does not read (BW64, sizes left
    open in RF64's ds64 and in CAF), and over layouts it must refuse rather than guess at. */
struct LayoutCase
{
    const char* name;
    std::function<Layout()> make;
    juce::int64 announcedBytes; // ContainerLayout::unknownSize for a size left open; 0 for a refusal
};

void PrintTo (const LayoutCase& layoutCase, std::ostream* stream) { *stream << layoutCase.name; }

Layout withoutAudioChunk()
{
    auto layout = makeRiff ("RIFF", false, metadataBefore);
    layout.bytes.resize (layout.audioStart - 8);
    return layout;
}

Layout withAChunkPastTheEnd()
{
    auto layout = makeRiff ("RIFF", false, metadataBefore);
    layout.bytes[40] = 0xff; // the size of the chunk after the format chunk
    return layout;
}

Layout withoutDs64()
{
    auto layout = makeRiff ("RF64", false, {});
    std::fill_n (layout.bytes.begin() + (long) layout.audioStart - 4, 4, 0xff);
    return layout;
}

const LayoutCase layoutCases[] = {
    { "Wav", [] { return makeRiff ("RIFF", false, metadataAround); }, audioBytes },
    { "Rifx", [] { return makeRiff ("RIFX", true, metadataAround); }, audioBytes },
    { "Rf64", [] { return makeRf64 ("RF64", metadataAround); }, audioBytes },
    { "Bw64", [] { return makeRf64 ("BW64", metadataAround); }, audioBytes },
    { "Rf64SizeLeftOpen", [] { return makeRf64 ("RF64", recordedAfterMetadata); }, ContainerLayout::unknownSize },
    { "WavSizeLeftOpen", [] { return makeRiff ("RIFF", false, recordedAfterMetadata); }, ContainerLayout::unknownSize },
    { "Wave64", [] { return makeWave64 (metadataAround); }, audioBytes },
    { "Aiff", [] { return makeAiff (false, metadataAround); }, audioBytes },
    { "AiffC", [] { return makeAiff (true, metadataAround); }, audioBytes },
    { "Caf", [] { return makeCaf (metadataAround); }, audioBytes },
    { "CafSizeLeftOpen", [] { return makeCaf (recordedAfterMetadata); }, ContainerLayout::unknownSize },
    { "NoAudioChunk", withoutAudioChunk, 0 },
    { "ChunkPastTheEnd", withAChunkPastTheEnd, 0 },
    { "Rf64WithoutDs64", withoutDs64, 0 },
    { "NotAContainer",
      [] {
          return Layout { Bytes (100, 'f'), 0 };
      },
      0 },
    { "TooShortForAHeader",
      [] {
          return Layout { Bytes (10, 0), 0 };
      },
      0 },
};

class ContainerLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ContainerLayoutTest, PlacesTheAudioOrRefuses)
{
    const auto layout = GetParam().make();
    juce::MemoryInputStream stream (layout.bytes.data(), layout.bytes.size(), false);
    ContainerLayout::Audio audio;
    const auto result = ContainerLayout::findAudio (stream, audio);

    if (GetParam().announcedBytes == 0)
    {
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        return;
    }

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (audio.start, (juce::int64) layout.audioStart);
    EXPECT_EQ (audio.announcedBytes, GetParam().announcedBytes);
}

INSTANTIATE_TEST_SUITE_P (Layouts, ContainerLayoutTest, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
