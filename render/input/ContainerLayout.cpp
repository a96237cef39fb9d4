#include "ContainerLayout.h"

#include "InputTypes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
using Bytes = std::array<juce::uint8, 16>;

// Wave64 names its chunks by GUIDs whose first four bytes spell the RIFF names.
constexpr Bytes wave64Wave {
    'w', 'a', 'v', 'e', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a
};
constexpr Bytes wave64Data {
    'd', 'a', 't', 'a', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a
};
constexpr Bytes wave64Format { 'f',  'm',  't',  ' ',  0xf3, 0xac, 0xd3, 0x11,
                               0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
constexpr Bytes wave64Fact {
    'f', 'a', 'c', 't', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a
};

constexpr juce::uint64 allOnes32 = 0xffffffff;
constexpr juce::uint64 allOnes64 = ~(juce::uint64) 0;

bool spells (const juce::uint8* bytes, const char* name) { return std::memcmp (bytes, name, 4) == 0; }

/** An 80-bit IEEE extended number, as AIFF writes its sample rate: NaN or infinity where it is one. */
double readExtended (const juce::uint8* bytes)
{
    const int exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    juce::uint64 mantissa = 0;

    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | bytes[2 + i];

    if (exponent == 0x7fff)
        return mantissa << 1 == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();

    const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (bytes[0] & 0x80) != 0 ? -value : value;
}

/** The bytes a frame takes in a WAV format (its tag, or an extensible one's subformat): only where all
    frames are alike, so that the audio's size counts them. */
int bytesPerFrameOfWave (int tag, int blockAlign)
{
    constexpr int pcm = 1, ieeeFloat = 3, aLaw = 6, muLaw = 7;
    return tag == pcm || tag == ieeeFloat || tag == aLaw || tag == muLaw ? blockAlign : 0;
}

/** The same for AIFF-C's compression types; plain AIFF is always "NONE". */
int bytesPerFrameOfAiff (const juce::uint8* type, int channels, int bitsPerSample)
{
    for (const auto* integer : { "NONE", "twos", "sowt", "raw " })
        if (spells (type, integer))
            return channels * ((bitsPerSample + 7) / 8);

    for (const auto& [name, bytes] :
         { std::pair ("fl32", 4), std::pair ("FL32", 4), std::pair ("fl64", 8), std::pair ("FL64", 8),
           std::pair ("in24", 3), std::pair ("in32", 4), std::pair ("ulaw", 1), std::pair ("ULAW", 1),
           std::pair ("alaw", 1), std::pair ("ALAW", 1) })
        if (spells (type, name))
            return channels * bytes;

    return 0;
}

enum class Family
{
    riff, // RIFF and RIFX
    rf64, // RF64 and BW64
    wave64,
    iff, // AIFF and AIFF-C
    caf
};

/** How one family of containers lays out its chunks. */
struct ChunkScheme
{
    Family family;
    int idBytes;   // 4, or a GUID's 16
    int sizeBytes; // 4 or 8
    bool bigEndian;
    bool sizeCountsHeader;  // Wave64's sizes count the chunk's own header
    int alignment;          // chunks start at multiples of this: 2 with a pad byte after odd sizes, 8 in Wave64
    juce::int64 firstChunk; // where the chunk after the file's header starts
    const juce::uint8* audioId;

    int getHeaderBytes() const noexcept { return idBytes + sizeBytes; }
};
} // namespace

class ContainerLayout::Walk
{
public:
    explicit Walk (juce::InputStream& streamToRead) : stream (streamToRead), fileSize (stream.getTotalLength()) {}

    juce::Result run (Audio& audio)
    {
        if (fileSize < 0 || ! readAt (0, head.data(), 16))
            return juce::Result::fail ("the file is too short to hold a container's header");

        const auto* bytes = head.data();
        const auto* type = InputTypes::identifyAt (stream, 0);

        if (type == nullptr)
            return notAContainer();

        switch (type->kind)
        {
        case InputTypes::Kind::wav:
            return walk ({ Family::riff, 4, 4, spells (bytes, "RIFX"), false, 2, 12, dataId }, audio);
        case InputTypes::Kind::rf64:
            return walk ({ Family::rf64, 4, 4, false, false, 2, 12, dataId }, audio);
        case InputTypes::Kind::wave64:
            if (Bytes kind {}; readAt (24, kind.data(), 16) && kind == wave64Wave)
                return walk ({ Family::wave64, 16, 8, false, true, 8, 40, wave64Data.data() }, audio);
            break;
        case InputTypes::Kind::aiff:
        case InputTypes::Kind::aiffC:
            return walk ({ Family::iff, 4, 4, true, false, 2, 12, ssndId }, audio);
        case InputTypes::Kind::caf:
            return walk ({ Family::caf, 4, 8, true, false, 1, 8, dataId }, audio);
        case InputTypes::Kind::flac:
        case InputTypes::Kind::ogg:
            break;
        }

        return notAContainer();
    }

private:
    static juce::Result notAContainer()
    {
        return juce::Result::fail ("it is not a WAV, RF64, Wave64, AIFF or CAF container");
    }

    static constexpr juce::uint8 dataId[4] = { 'd', 'a', 't', 'a' };
    static constexpr juce::uint8 ssndId[4] = { 'S', 'S', 'N', 'D' };
    static constexpr juce::uint8 ds64Id[4] = { 'd', 's', '6', '4' };

    juce::Result walk (const ChunkScheme& scheme, Audio& audio)
    {
        // Every step moves forward by at least a chunk header, so the walk ends at the file's end.
        for (auto position = scheme.firstChunk;;)
        {
            Chunk chunk;

            if (! readChunk (scheme, position, chunk))
                return juce::Result::fail ("the file ends before its audio chunk");

            if (std::memcmp (chunk.id.data(), scheme.audioId, (size_t) scheme.idBytes) == 0)
            {
                const auto placed = placeAudio (scheme, chunk.dataStart, chunk.size, audio);

                if (placed.wasOk() && audio.announcedBytes != unknownSize)
                    walkOnAfterAudio (scheme, audio);

                return placed;
            }

            if (scheme.family == Family::rf64 && std::memcmp (chunk.id.data(), ds64Id, 4) == 0 &&
                ! readDs64 (chunk.dataStart, chunk.size))
                return juce::Result::fail ("its ds64 chunk is cut short");

            // A chunk before the audio must end inside the file, or the audio cannot be after it.
            if (! chunk.fitsIn (fileSize))
                return juce::Result::fail ("a chunk before its audio runs past the end of the file");

            readFormat (scheme, chunk, audio);
            position = chunk.next (scheme);
        }
    }

    /** A chunk's name, its size as the file gives it, and where its body starts. */
    struct Chunk
    {
        Bytes id {};
        juce::uint64 size = 0;
        juce::int64 dataStart = 0;
        juce::uint64 bodyBytes = 0; // the size, less the header where the size counts it

        bool fitsIn (juce::int64 fileBytes) const { return bodyBytes <= (juce::uint64) (fileBytes - dataStart); }
        juce::int64 next (const ChunkScheme& scheme) const
        {
            const auto end = dataStart + (juce::int64) bodyBytes;
            return (end + scheme.alignment - 1) / scheme.alignment * scheme.alignment;
        }
    };

    bool readChunk (const ChunkScheme& scheme, juce::int64 position, Chunk& chunk)
    {
        if (position + scheme.getHeaderBytes() > fileSize || ! readAt (position, chunk.id.data(), scheme.idBytes) ||
            ! readNumber (position + scheme.idBytes, scheme.sizeBytes, scheme.bigEndian, chunk.size))
            return false;

        const auto headerBytes = (juce::uint64) (scheme.sizeCountsHeader ? scheme.getHeaderBytes() : 0);
        chunk.dataStart = position + scheme.getHeaderBytes();
        chunk.bodyBytes =
            chunk.size >= headerBytes ? chunk.size - headerBytes : std::numeric_limits<juce::uint64>::max();
        return true;
    }

    /** What the format chunks before the audio say of it: its rate, the bytes of a frame, a frame count. */
    void readFormat (const ChunkScheme& scheme, const Chunk& chunk, Audio& audio)
    {
        juce::uint8 body[40] {};
        const auto available = (int) juce::jmin ((juce::uint64) sizeof (body), chunk.bodyBytes);

        if (! readAt (chunk.dataStart, body, available))
            return;

        const bool big = scheme.bigEndian;
        const auto number = [&] (int offset, int bytes) { return readNumber (body + offset, bytes, big); };
        const auto is = [&] (const char* name, const Bytes& guid)
        { return scheme.family == Family::wave64 ? chunk.id == guid : spells (chunk.id.data(), name); };

        switch (scheme.family)
        {
        case Family::riff:
        case Family::rf64:
        case Family::wave64:
            if (is ("fmt ", wave64Format) && available >= 16)
            {
                // An extensible format names its encoding by the subformat's first two bytes.
                const auto tag =
                    (int) number (0, 2) == 0xfffe && available >= 26 ? (int) number (24, 2) : (int) number (0, 2);
                audio.sampleRate = (double) number (4, 4);
                audio.bytesPerFrame = bytesPerFrameOfWave (tag, (int) number (12, 2));

                // A block codec's format extends with the frames of each block (ADPCM, GSM 6.10).
                if (audio.bytesPerFrame == 0 && available >= 20 && number (16, 2) >= 2)
                    audio.framesPerBlock = (juce::int64) number (18, 2);
            }
            else if (is ("fact", wave64Fact) && available >= 4)
                audio.statedFrames = (juce::int64) number (0, 4);
            break;

        case Family::iff:
            if (spells (chunk.id.data(), "COMM") && available >= 18)
            {
                const bool compressed = spells (head.data() + 8, "AIFC");
                audio.statedFrames = (juce::int64) number (2, 4);
                audio.sampleRate = readExtended (body + 8);
                audio.bytesPerFrame = compressed && available < 22
                                          ? 0
                                          : bytesPerFrameOfAiff (compressed ? body + 18 : (const juce::uint8*) "NONE",
                                                                 (int) number (0, 2), (int) number (6, 2));

                // IMA ADPCM in AIFF-C packs 64 frames of each channel to a packet, and COMM counts packets.
                if (compressed && available >= 22 && spells (body + 18, "ima4"))
                {
                    audio.framesPerBlock = 64;
                    audio.statedFrames = *audio.statedFrames * audio.framesPerBlock;
                }
            }
            break;

        case Family::caf:
            if (spells (chunk.id.data(), "desc") && available >= 32)
            {
                double rate;
                const auto bits = number (0, 8);
                std::memcpy (&rate, &bits, sizeof (rate));
                audio.sampleRate = rate;
                const auto bytesPerPacket = number (16, 4), framesPerPacket = number (20, 4);
                audio.bytesPerFrame = framesPerPacket == 1 && bytesPerPacket < 0x10000 ? (int) bytesPerPacket : 0;
                audio.framesPerBlock = (juce::int64) framesPerPacket;
            }
            else if (spells (chunk.id.data(), "pakt") && available >= 16)
                audio.statedFrames =
                    (juce::int64) juce::jmin (number (8, 8), (juce::uint64) std::numeric_limits<juce::int64>::max());
            break;
        }
    }

    /** Past the audio chunk: whether whole chunks run to the file's end, and whether one is audio again. */
    void walkOnAfterAudio (const ChunkScheme& scheme, Audio& audio)
    {
        const auto audioChunkEnd = audio.start + audio.announcedBytes;

        for (auto position = (audioChunkEnd + scheme.alignment - 1) / scheme.alignment * scheme.alignment;;)
        {
            if (position >= fileSize)
            {
                audio.onlyChunksFollow = position == fileSize || audioChunkEnd == fileSize;
                return;
            }

            Chunk chunk;

            if (! readChunk (scheme, position, chunk) || ! chunk.fitsIn (fileSize))
                return;

            if (std::memcmp (chunk.id.data(), scheme.audioId, (size_t) scheme.idBytes) == 0)
                ++audio.numAudioChunks;

            position = chunk.next (scheme);
        }
    }

    juce::Result placeAudio (const ChunkScheme& scheme, juce::int64 dataStart, juce::uint64 size, Audio& audio)
    {
        const bool sizeIsOpen = size == (scheme.sizeBytes == 4 ? allOnes32 : allOnes64);
        audio.start = dataStart;

        switch (scheme.family)
        {
        case Family::riff:
            return announce (sizeIsOpen, size, 0, audio);

        case Family::rf64:
            // RF64 and BW64 give the audio's size in their ds64 chunk, and all ones in the data chunk's.
            if (! sizeIsOpen)
                return announce (false, size, 0, audio);

            if (! ds64DataSize.has_value())
                return juce::Result::fail ("its data chunk's size is in a ds64 chunk, and there is none before it");

            return announce (*ds64DataSize == allOnes64, *ds64DataSize, 0, audio);

        case Family::wave64:
            return announce (sizeIsOpen, size, (juce::uint64) scheme.getHeaderBytes(), audio);

        case Family::iff:
        {
            // The sound data chunk starts with an offset to the audio and a block size.
            juce::uint64 offset = 0;

            if (! readNumber (dataStart, 4, true, offset))
                return juce::Result::fail ("the file ends in its SSND chunk's header");

            audio.start = dataStart + 8 + (juce::int64) offset;
            return announce (sizeIsOpen, size, 8 + offset, audio);
        }

        case Family::caf:
            // The data chunk starts with an edit count; a size of -1 (all ones) runs to the end of the file.
            audio.start = dataStart + 4;
            return announce (sizeIsOpen, size, 4, audio);
        }

        return juce::Result::fail ("unknown container");
    }

    static juce::Result announce (bool sizeIsOpen, juce::uint64 size, juce::uint64 bytesBeforeAudio, Audio& audio)
    {
        if (sizeIsOpen)
        {
            audio.announcedBytes = unknownSize;
            return juce::Result::ok();
        }

        if (size < bytesBeforeAudio || size - bytesBeforeAudio > (juce::uint64) std::numeric_limits<juce::int64>::max())
            return juce::Result::fail ("its audio chunk's size is impossible");

        audio.announcedBytes = (juce::int64) (size - bytesBeforeAudio);
        return juce::Result::ok();
    }

    bool readDs64 (juce::int64 dataStart, juce::uint64 size)
    {
        // The RIFF size comes first, then the data chunk's.
        juce::uint64 dataSize = 0;

        if (size < 16 || ! readNumber (dataStart + 8, 8, false, dataSize))
            return false;

        ds64DataSize = dataSize;
        return true;
    }

    bool readAt (juce::int64 position, void* destination, int numBytes)
    {
        return stream.setPosition (position) && stream.read (destination, numBytes) == numBytes;
    }

    bool readNumber (juce::int64 position, int numBytes, bool bigEndian, juce::uint64& value)
    {
        juce::uint8 bytes[8] {};

        if (! readAt (position, bytes, numBytes))
            return false;

        value = readNumber (bytes, numBytes, bigEndian);
        return true;
    }

    static juce::uint64 readNumber (const juce::uint8* bytes, int numBytes, bool bigEndian)
    {
        juce::uint64 value = 0;

        for (int i = 0; i < numBytes; ++i)
            value |= (juce::uint64) bytes[bigEndian ? numBytes - 1 - i : i] << (8 * i);

        return value;
    }

    juce::InputStream& stream;
    const juce::int64 fileSize;
    Bytes head {}; // the file's first 16 bytes
    std::optional<juce::uint64> ds64DataSize;
};

juce::Result ContainerLayout::findAudio (juce::InputStream& stream, Audio& audio) { return Walk (stream).run (audio); }
