#include "ContainerLayout.h"

#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
using Bytes = std::array<juce::uint8, 16>;

// Wave64 names its header and chunks by GUIDs whose first four bytes spell the RIFF names.
constexpr Bytes wave64Riff {
    'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00
};
constexpr Bytes wave64Wave {
    'w', 'a', 'v', 'e', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a
};
constexpr Bytes wave64Data {
    'd', 'a', 't', 'a', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a
};

constexpr juce::uint64 allOnes32 = 0xffffffff;
constexpr juce::uint64 allOnes64 = ~(juce::uint64) 0;

bool spells (const juce::uint8* bytes, const char* name) { return std::memcmp (bytes, name, 4) == 0; }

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
        Bytes head {};

        if (fileSize < 0 || ! readAt (0, head.data(), 16))
            return juce::Result::fail ("the file is too short to hold a container's header");

        const auto* bytes = head.data();
        const bool wave = spells (bytes + 8, "WAVE");

        if ((spells (bytes, "RIFF") || spells (bytes, "RIFX")) && wave)
            return walk ({ Family::riff, 4, 4, spells (bytes, "RIFX"), false, 2, 12, dataId }, audio);

        if ((spells (bytes, "RF64") || spells (bytes, "BW64")) && wave)
            return walk ({ Family::rf64, 4, 4, false, false, 2, 12, dataId }, audio);

        if (head == wave64Riff)
        {
            Bytes type {};

            if (readAt (24, type.data(), 16) && type == wave64Wave)
                return walk ({ Family::wave64, 16, 8, false, true, 8, 40, wave64Data.data() }, audio);
        }

        if (spells (bytes, "FORM") && (spells (bytes + 8, "AIFF") || spells (bytes + 8, "AIFC")))
            return walk ({ Family::iff, 4, 4, true, false, 2, 12, ssndId }, audio);

        if (spells (bytes, "caff"))
            return walk ({ Family::caf, 4, 8, true, false, 1, 8, dataId }, audio);

        return juce::Result::fail ("it is not a WAV, RF64, Wave64, AIFF or CAF container");
    }

private:
    static constexpr juce::uint8 dataId[4] = { 'd', 'a', 't', 'a' };
    static constexpr juce::uint8 ssndId[4] = { 'S', 'S', 'N', 'D' };
    static constexpr juce::uint8 ds64Id[4] = { 'd', 's', '6', '4' };

    juce::Result walk (const ChunkScheme& scheme, Audio& audio)
    {
        // Every step moves forward by at least a chunk header, so the walk ends at the file's end.
        for (auto position = scheme.firstChunk;;)
        {
            Bytes id {};
            juce::uint64 size = 0;

            if (position + scheme.getHeaderBytes() > fileSize || ! readAt (position, id.data(), scheme.idBytes) ||
                ! readNumber (position + scheme.idBytes, scheme.sizeBytes, scheme.bigEndian, size))
                return juce::Result::fail ("the file ends before its audio chunk");

            const auto dataStart = position + scheme.getHeaderBytes();

            if (std::memcmp (id.data(), scheme.audioId, (size_t) scheme.idBytes) == 0)
                return placeAudio (scheme, dataStart, size, audio);

            if (scheme.family == Family::rf64 && std::memcmp (id.data(), ds64Id, 4) == 0 &&
                ! readDs64 (dataStart, size))
                return juce::Result::fail ("its ds64 chunk is cut short");

            // A chunk before the audio must end inside the file, or the audio cannot be after it.
            const auto headerBytes = (juce::uint64) (scheme.sizeCountsHeader ? scheme.getHeaderBytes() : 0);

            if (size < headerBytes || size - headerBytes > (juce::uint64) (fileSize - dataStart))
                return juce::Result::fail ("a chunk before its audio runs past the end of the file");

            const auto end = dataStart + (juce::int64) (size - headerBytes);
            position = (end + scheme.alignment - 1) / scheme.alignment * scheme.alignment;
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

        value = 0;

        for (int i = 0; i < numBytes; ++i)
            value |= (juce::uint64) bytes[bigEndian ? numBytes - 1 - i : i] << (8 * i);

        return true;
    }

    juce::InputStream& stream;
    const juce::int64 fileSize;
    std::optional<juce::uint64> ds64DataSize;
};

juce::Result ContainerLayout::findAudio (juce::InputStream& stream, Audio& audio) { return Walk (stream).run (audio); }

std::optional<juce::int64> ContainerLayout::findOggEnd (juce::InputStream& stream)
{
    // A page is a 27-byte header, a table of up to 255 segment sizes and up to 255 segments of 255 bytes.
    constexpr juce::int64 largestPage = 27 + 255 + 255 * 255;
    constexpr juce::uint8 endOfStream = 0x04;

    const auto fileSize = stream.getTotalLength();
    const auto tailStart = juce::jmax ((juce::int64) 0, fileSize - largestPage);
    juce::MemoryBlock tail;

    if (fileSize <= 0 || ! stream.setPosition (tailStart) ||
        stream.readIntoMemoryBlock (tail, (ssize_t) (fileSize - tailStart)) != (size_t) (fileSize - tailStart))
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (tail.getData());
    const auto size = (juce::int64) tail.getSize();

    // The last page is the one that starts with its capture pattern and ends exactly at the file's end.
    for (auto start = size - 27; start >= 0; --start)
    {
        if (std::memcmp (bytes + start, "OggS", 4) != 0 || bytes[start + 4] != 0)
            continue;

        const int numSegments = bytes[start + 26];

        if (start + 27 + numSegments > size)
            continue;

        juce::int64 pageSize = 27 + numSegments;

        for (int i = 0; i < numSegments; ++i)
            pageSize += bytes[start + 27 + i];

        if (start + pageSize != size)
            continue;

        if ((bytes[start + 5] & endOfStream) == 0)
            return std::nullopt;

        return (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + start + 6);
    }

    return std::nullopt;
}

std::optional<juce::int64> ContainerLayout::findOpusPreSkip (juce::InputStream& stream)
{
    // The first page holds the identification header alone: "OpusHead", a version, the channel count, then
    // the pre-skip in 16 bits.
    juce::uint8 page[27 + 255 + 12];

    if (! stream.setPosition (0) || stream.read (page, 27) != 27 || std::memcmp (page, "OggS", 4) != 0)
        return std::nullopt;

    const int numSegments = page[26];

    if (stream.read (page + 27, numSegments + 12) != numSegments + 12)
        return std::nullopt;

    const auto* header = page + 27 + numSegments;

    if (std::memcmp (header, "OpusHead", 8) != 0)
        return std::nullopt;

    return (juce::int64) juce::ByteOrder::littleEndianShort (header + 10);
}
