/*
 * Builds small audio files in memory in the RIFF, RF64, Wave64, AIFF and CAF layouts, each
 * returned with the offset of its first audio byte. They carry the same generated signal, in the
 * byte order the container asks for. The shape decides whether metadata stands before or after the
 * audio and whether the audio's size field is left open, as all ones. Chunks are assembled
 * innermost first, because an enclosing size can be written only once its content is complete; the
 * audio offset is taken just before the audio chunk is appended.
 */
#include "ContainerFiles.h"

#include <cmath>
#include <cstring>

namespace ContainerFiles
{
namespace
{
// Interleaved 16-bit samples: channel c is a sine advancing 0.02 * (c + 1) radians a frame, so
// channels differ and a swapped or shifted read shows. The peak of 9000 fits 16 bits, and the
// first frame is zero in all channels.
Bytes makeAudio (bool bigEndian)
{
    Bytes audio;

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            appendNumber (audio, (juce::uint16) (juce::int16) (9000.0 * std::sin (0.02 * (c + 1) * i)), 2, bigEndian);

    return audio;
}

// A field of exactly this length: the value, cut if too long, then 'x' as filler and a zero as the
// last byte. text ("INAM", 300) is the four letters, 295 fillers and the zero. The length must be
// at least 1, since back() needs an element.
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

    // With the unknown chunks, iXML has an odd 2049 bytes: its size field says 2049 but a pad byte
    // follows, so a reader that skips by the bare size lands one byte early. Without them it is
    // 2048 and needs no pad.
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

// The 16-byte PCM format: format tag 1, channels, sample rate, bytes per second, bytes per frame
// and bits per sample. Wave64 uses the same body inside its own chunk header.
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

// The name must have four characters to make a 16-byte id with the twelve fixed bytes.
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
    // Rounds up to the next multiple of 8, while the size field keeps the unpadded length: the
    // 3001-byte metadata makes 3025 bytes with its header, is stored in 3032 and still says 3025.
    bytes.resize ((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

// A CAF size is 64-bit, big-endian and counts the body alone, and no padding follows, even after
// an odd body. The size is passed separately so that it can differ from the body's real length.
Bytes cafChunk (const char* type, const Bytes& body, juce::uint64 size)
{
    Bytes bytes;
    append (bytes, type);
    appendNumber (bytes, size, 8, true);
    append (bytes, body.data(), body.size());
    return bytes;
}
} // namespace

Layout makeRiff (const char* magic, bool bigEndian, const Shape& shape, bool withUnknownChunks)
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

    // Only the size field is left open; the samples are still written in full behind it.
    const auto audio = chunk ("data", makeAudio (bigEndian), bigEndian, shape.sizeLeftOpen ? 0xffffffff : audioBytes);
    // The file's 8-byte header, the body so far and the data chunk's 8-byte header precede the
    // audio. Without metadata the body is 4 + 24 = 28 bytes, so the audio starts at 44.
    const auto audioStart = 8 + body.size() + 8;
    append (body, audio.data(), audio.size());

    if (shape.metadataAfter)
    {
        const auto metadata = wavMetadata (bigEndian, withUnknownChunks);
        append (body, metadata.data(), metadata.size());
    }

    Bytes file;
    append (file, magic);
    // The size counts what follows these first 8 bytes, "WAVE" included.
    appendNumber (file, body.size(), 4, bigEndian);
    append (file, body.data(), body.size());
    return { file, audioStart };
}

// Converts a finished little-endian RIFF file: the true 64-bit sizes go into a ds64 chunk and the
// 32-bit fields are set to all ones, which sends a reader there.
Layout makeRf64 (const char* magic, const Shape& shape)
{
    auto layout = makeRiff ("RIFF", false, shape, false);
    auto& bytes = layout.bytes;

    Bytes ds64;
    // The ds64 chunk is not in the file yet, so its 36 bytes are added by hand: an 8-byte header
    // and a body of 8 + 8 + 8 + 4. A change to the fields below must change the 36 as well.
    appendNumber (ds64, bytes.size() - 8 + 36, 8, false);
    appendNumber (ds64, shape.sizeLeftOpen ? ~(juce::uint64) 0 : audioBytes, 8, false);
    appendNumber (ds64, frames, 8, false);
    appendNumber (ds64, 0, 4, false);
    const auto ds64Chunk = chunk ("ds64", ds64);

    std::copy_n (magic, 4, bytes.begin());
    std::fill_n (bytes.begin() + 4, 4, 0xff);
    // Offset 12 is just behind the magic, the size and "WAVE", which makes ds64 the first chunk.
    bytes.insert (bytes.begin() + 12, ds64Chunk.begin(), ds64Chunk.end());
    // The offset must move before the data size is overwritten, because that field is found from
    // it. Without metadata it goes from 44 to 80, and the field is bytes 76 to 79.
    layout.audioStart += ds64Chunk.size();

    // The data chunk's own size is all ones.
    std::fill_n (bytes.begin() + (long) layout.audioStart - 4, 4, 0xff);
    return layout;
}

Layout makeWave64 (const Shape& shape)
{
    const Bytes riff { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
    const auto metadata =
        wave64Chunk ({ 'Z', 'Z', 'Z', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, text ("metadata", 3001), 24 + 3001);
    const auto format = wavFormat (false);

    // The form type is a bare GUID with no size after it, unlike the chunks that follow.
    Bytes body = guid ("wave");
    const auto formatChunk = wave64Chunk (guid ("fmt "), format, 24 + format.size());
    append (body, formatChunk.data(), formatChunk.size());

    if (shape.metadataBefore)
        append (body, metadata.data(), metadata.size());

    // Both headers are 24 bytes, a GUID and a 64-bit size. Without metadata the body is 16 + 40 =
    // 56 bytes, so the audio starts at 104.
    const auto audioStart = 24 + body.size() + 24;
    const auto audio =
        wave64Chunk (guid ("data"), makeAudio (false), shape.sizeLeftOpen ? ~(juce::uint64) 0 : 24 + audioBytes);
    append (body, audio.data(), audio.size());

    if (shape.metadataAfter)
        append (body, metadata.data(), metadata.size());

    Bytes file = riff;
    // Wave64 sizes include their own header, hence the 24 added here.
    appendNumber (file, 24 + body.size(), 8, false);
    append (file, body.data(), body.size());
    return { file, audioStart };
}

// The compressed type changes the form to AIFC and names its codec "NONE", so the samples are the
// same plain big-endian ones in both variants.
Layout makeAiff (bool compressedType, const Shape& shape)
{
    Bytes common;
    appendNumber (common, channels, 2, true);
    appendNumber (common, frames, 4, true);
    appendNumber (common, 16, 2, true);
    // AIFF stores the rate as a 10-byte extended float, which appendNumber cannot produce from an
    // integer.
    const juce::uint8 rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    append (common, rate44100, sizeof (rate44100));

    Bytes body;
    append (body, compressedType ? "AIFC" : "AIFF");

    if (compressedType)
    {
        append (common, "NONE");
        // A length byte, its 14 letters and a zero that rounds the string up to 16 bytes.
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
    // These four zero bytes are the ones the offset of 4 skips.
    appendNumber (sound, 0, 4, true);
    const auto audio = makeAudio (true);
    append (sound, audio.data(), audio.size());
    // FORM header, body so far, SSND header, then offset, block size and skipped bytes. Without
    // metadata that gives 8 + 30 + 8 + 12 = 58 for AIFF and 90 for AIFC, whose version chunk and
    // codec name come first.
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

Layout makeCaf (const Shape& shape)
{
    Bytes description;
    const double rate = 44100.0;
    juce::uint64 rateBits;
    // Copies the bit pattern of the double, so that it can be written in big-endian order; a
    // conversion would store the integer 44100 instead.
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
    // The length is given because the text holds zeros, at which strlen would stop: 6 bytes for
    // the key and 7 for the value.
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
    // The 12-byte chunk header and the 4-byte edit count stand before the samples. Without
    // metadata the file is 8 + 44 = 52 bytes long here, so the audio starts at 68.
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
} // namespace ContainerFiles
