#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** Where the audio of a chunked container file lies, read from the container's own chunks: RIFF and RIFX
    (WAV), RF64 and BW64, Wave64, AIFF and AIFF-C, CAF. The walk passes any chunk before the audio
    (metadata, padding, chunks it does not know) by its size, with the pad byte that follows an odd size,
    and stops at the audio chunk. It trusts nothing it cannot place: a file whose audio chunk it does not
    reach is a failure, never a guess. */
class ContainerLayout
{
public:
    /** The audio chunk's place. */
    struct Audio
    {
        juce::int64 start = 0; // where its first byte of audio is

        /** How many bytes of audio the header announces; unknownSize when the header leaves it open, as a
            recorder does that cannot go back to fill it in: the audio then runs to the end of the file. */
        juce::int64 announcedBytes = unknownSize;
    };

    static constexpr juce::int64 unknownSize = -1;

    /** Reads the chunks from the stream's start; fails, saying why, when the audio cannot be placed. */
    static juce::Result findAudio (juce::InputStream& stream, Audio& audio);

    /** Where an Ogg stream ends, by its last page's granule position, when the file ends with the page that
        says it is the last (its end-of-stream flag); none otherwise. A file cut at a page boundary ends on
        another page, and its decoder reaches the end of what is left as if it were all. */
    static std::optional<juce::int64> findOggEnd (juce::InputStream& stream);

    /** The frames an Opus stream's decoder drops at its start (its pre-skip, at 48 kHz), from the stream's
        first page; none when that page is not an Opus header. */
    static std::optional<juce::int64> findOpusPreSkip (juce::InputStream& stream);

private:
    class Walk;
};
