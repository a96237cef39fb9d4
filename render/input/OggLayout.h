#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What an Ogg file holds, read from its own pages, each checked as it comes: its capture pattern and
    checksum, one logical stream from its first page to that stream's own end-of-stream page, sequence
    numbers that run on without a gap or a repeat, granule positions that never go back. Bytes after the
    last page that are not an Ogg page (a tag some programs append) are not audio, and are left alone. A
    file of several streams, one after another (chained) or interleaved (multiplexed), is refused by name:
    the renderer reads one. */
class OggLayout
{
public:
    /** The codec a stream's first packet names. */
    enum class Codec
    {
        vorbis,
        opus,
        flac,
        other
    };

    struct Stream
    {
        Codec codec = Codec::other;

        /** The granule position of the end-of-stream page: for Vorbis the frames of the whole stream, for
            Opus the 48 kHz frames including the pre-skip. */
        juce::int64 endGranule = 0;

        /** Opus only: the frames at 48 kHz its decoder drops at the start. */
        int opusPreSkip = 0;
    };

    /** Walks every page from the stream's start; fails, saying what is wrong, for anything but one whole
        logical stream. */
    static juce::Result walk (juce::InputStream& input, Stream& stream);

    /** The codec the first page names, read from that page alone. */
    static Codec findCodec (juce::InputStream& input);

private:
    class Walk;
};
