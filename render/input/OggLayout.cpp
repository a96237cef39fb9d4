/*
 * Walks an Ogg file page by page to tell whether it holds one whole stream, and notes the codec
 * and the last granule position on the way. Each step loads one page into a shared buffer, and the
 * checksum, the header fields and the codec are then read from that buffer, so they hold only
 * until the next readPage(). The walk stops at the first fault with a message that names the page.
 * Finding the codec alone reads just the first page and leaves its checksum untested.
 */
#include "OggLayout.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
constexpr int headerBytes = 27;
// A header, 255 segment sizes and 255 segments of 255 bytes: 27 + 255 + 65025 = 65307. The buffer
// has this size, so no page can overrun it, whatever its header says.
constexpr int largestPage = headerBytes + 255 + 255 * 255;

constexpr juce::uint8 beginsStream = 0x02;
constexpr juce::uint8 endsStream = 0x04;

/** Ogg's CRC-32: polynomial 0x04c11db7, not reflected, from 0, over the page with its own checksum as zeros. */
constexpr std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table {};

    for (juce::uint32 i = 0; i < 256; ++i)
    {
        // The byte starts at the top because the CRC shifts left. For i = 1 the bit reaches the
        // top after seven shifts, and the eighth leaves the polynomial itself, 0x04c11db7.
        juce::uint32 r = i << 24;

        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

        table[i] = r;
    }

    return table;
}

constexpr auto crcTable = makeCrcTable();

juce::uint32 crcOf (const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0;

    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ crcTable[((crc >> 24) ^ bytes[i]) & 0xff];

    return crc;
}

juce::String nth (juce::int64 pageIndex) { return "page " + juce::String (pageIndex + 1); }
} // namespace

class OggLayout::Walk
{
public:
    explicit Walk (juce::InputStream& inputToRead)
        : input (inputToRead), fileSize (input.getTotalLength()), bytes ((size_t) largestPage)
    {
    }

    // Where there is no whole page at the start, or its packet is of no known codec, the answer is
    // whatever codec a new Stream begins with.
    Codec readFirstCodec()
    {
        Stream stream;

        if (readPage (0) == Found::page)
            readCodec (stream);

        return stream.codec;
    }

    // The order of the tests matters: the checksum comes before any field is used, so a damaged
    // page is reported as such and not as a foreign or missing one. The loop goes one page past
    // the last, to see what follows it.
    juce::Result run (Stream& stream)
    {
        bool ended = false;
        juce::uint32 serial = 0, sequence = 0;
        juce::int64 granule = -1;

        for (juce::int64 position = 0, index = 0;; position += pageSize, ++index)
        {
            const auto found = readPage (position);

            if (ended)
                return found == Found::page || found == Found::cut
                           ? describeWhatFollows (position, index)
                           : juce::Result::ok(); // the end, or bytes that are not Ogg

            if (found == Found::nothing)
                return juce::Result::fail ("damaged: there is no page where " + nth (index) + " should begin");

            // Both the file's end and a page broken off by it come here, as does an empty file,
            // which has no page at all.
            if (found != Found::page)
                return juce::Result::fail ("cut short: the stream ends without its last page");

            if (crcOfPage() != readLittleEndian32 (22))
                return juce::Result::fail ("damaged: " + nth (index) + " fails its checksum");

            const auto pageSerial = readLittleEndian32 (14);
            const auto pageSequence = readLittleEndian32 (18);
            const auto pageGranule = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes.data() + 6);
            const auto flags = bytes[5];

            if (index == 0)
            {
                if ((flags & beginsStream) == 0)
                    return juce::Result::fail ("damaged: its first page does not begin a stream");

                serial = pageSerial;
                readCodec (stream);
            }
            else
            {
                // A new serial on a page that begins a stream means multiplexing. A new serial
                // without that flag, or the flag again under the same serial, counts as damage.
                if ((flags & beginsStream) != 0 || pageSerial != serial)
                    return juce::Result::fail (
                        pageSerial != serial && (flags & beginsStream) != 0
                            ? juce::String ("holds several streams side by side (multiplexed); the renderer reads one")
                            : "damaged: " + nth (index) + " belongs to another stream");

                // The first page's number is taken as it is, and each later one must be one
                // higher. After 6, an 8 means a missing page, and a 6 or a 5 a repeated or
                // misplaced one.
                if (pageSequence != sequence + 1)
                    return juce::Result::fail (
                        "damaged: " + nth (index) +
                        (pageSequence > sequence + 1 ? " follows a missing page" : " is repeated or out of order"));
            }

            sequence = pageSequence;

            // -1 on a page where no packet ends; otherwise the position never goes back.
            if (pageGranule < -1 || (pageGranule != -1 && pageGranule < granule))
                return juce::Result::fail ("damaged: " + nth (index) + " goes back in time (its granule position)");

            // A page without a position leaves the last one standing, so the next is still
            // measured against it: 960, -1, 480 fails at the third page.
            if (pageGranule != -1)
                granule = pageGranule;

            if ((flags & endsStream) != 0)
            {
                if (pageGranule < 0)
                    return juce::Result::fail ("cannot tell its length: its last page gives no position");

                ended = true;
                stream.endGranule = pageGranule;
            }
        }
    }

private:
    enum class Found
    {
        page,
        end,     // the file's end
        nothing, // bytes that are not a page
        cut,     // a page the file ends in
    };

    // Loads the page at a position and sets pageSize, by which the callers step to the next.
    // pageSize stays 0 unless the segment table could be read; a page cut in its body has its full
    // size there, though the buffer does not hold it all.
    Found readPage (juce::int64 position)
    {
        pageSize = 0;

        // A stream that cannot tell its length gives -1, and so counts as ended at once.
        if (position >= fileSize)
            return Found::end;

        if (! input.setPosition (position))
            return Found::nothing;

        const int got = input.read (bytes.data(), headerBytes);

        if (got < 4 || std::memcmp (bytes.data(), "OggS", 4) != 0)
            return Found::nothing;

        if (got < headerBytes)
            return Found::cut;

        if (bytes[4] != 0)
            return Found::nothing;

        const int numSegments = bytes[26];

        if (input.read (bytes.data() + headerBytes, numSegments) != numSegments)
            return Found::cut;

        // The body's length is stated only as the sum of the segment sizes: two segments of 255
        // and 10 bytes give 265, and a page of 27 + 2 + 265 = 294 bytes.
        int bodySize = 0;

        for (int i = 0; i < numSegments; ++i)
            bodySize += bytes[(size_t) (headerBytes + i)];

        pageSize = headerBytes + numSegments + bodySize;

        if (input.read (bytes.data() + headerBytes + numSegments, bodySize) != bodySize)
            return Found::cut;

        return Found::page;
    }

    juce::uint32 crcOfPage()
    {
        std::array<juce::uint8, 4> stored;
        std::memcpy (stored.data(), bytes.data() + 22, 4);
        std::memset (bytes.data() + 22, 0, 4);
        const auto crc = crcOf (bytes.data(), (size_t) pageSize);
        // The stored checksum is put back because the caller compares it with the result, from
        // this same buffer.
        std::memcpy (bytes.data() + 22, stored.data(), 4);
        return crc;
    }

    juce::uint32 readLittleEndian32 (int offset) const
    {
        return juce::ByteOrder::littleEndianInt (bytes.data() + offset);
    }

    void readCodec (Stream& stream) const
    {
        // The first packet starts right after the segment table, whose length is byte 26. This
        // relies on a whole page in the buffer.
        const auto* packet = bytes.data() + headerBytes + bytes[26];
        const auto packetBytes = pageSize - headerBytes - bytes[26];
        const auto startsWith = [&] (const char* text, int size)
        { return packetBytes >= size && std::memcmp (packet, text, (size_t) size) == 0; };

        // The FLAC text is split in two because a hex escape takes in every hex digit after it,
        // and F is one.
        if (startsWith ("\x01vorbis", 7))
            stream.codec = Codec::vorbis;
        else if (startsWith ("\x7f"
                             "FLAC",
                             5))
            stream.codec = Codec::flac;
        else if (startsWith ("OpusHead", 8) && packetBytes >= 12)
        {
            stream.codec = Codec::opus;
            stream.opusPreSkip = juce::ByteOrder::littleEndianShort (packet + 10);
        }
    }

    /** After the stream's last page, another page: the first of a chained stream, or damage. */
    juce::Result describeWhatFollows (juce::int64 position, juce::int64 index)
    {
        int streams = 1;

        // Counts the pages that begin a stream, on top of the one already walked, up to the first
        // that is not whole. Their checksums are not tested, as the file is refused either way.
        for (; readPage (position) == Found::page; position += pageSize)
            if ((bytes[5] & beginsStream) != 0)
                ++streams;

        if (streams == 1)
            return juce::Result::fail ("damaged: " + nth (index) + " follows the stream's last page");

        return juce::Result::fail ("holds " + juce::String (streams) + " chained streams; the renderer reads one");
    }

    juce::InputStream& input;
    const juce::int64 fileSize;
    std::vector<juce::uint8> bytes;
    int pageSize = 0;
};

juce::Result OggLayout::walk (juce::InputStream& input, Stream& stream) { return Walk (input).run (stream); }

OggLayout::Codec OggLayout::findCodec (juce::InputStream& input) { return Walk (input).readFirstCodec(); }
