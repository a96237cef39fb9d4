#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** Where the audio of a chunked container file lies, and what its header says of it, read from the
    container's own chunks: RIFF and RIFX (WAV), RF64 and BW64, Wave64, AIFF and AIFF-C, CAF. The walk passes
    any chunk before the audio (metadata, padding, chunks it does not know) by its size, with the pad byte
    that follows an odd size, reading the format chunks on its way, and stops at the audio chunk; past it,
    it goes on over the chunks that follow. It trusts nothing it cannot place: a file whose audio chunk it
    does not reach is a failure, never a guess. */
class ContainerLayout
{
public:
    /** The audio chunk's place, and what the header says of the audio. */
    struct Audio
    {
        juce::int64 start = 0; // where its first byte of audio is

        /** How many bytes of audio the header announces; unknownSize when the header leaves it open, as a
            recorder does that cannot go back to fill it in: the audio then runs to the end of the file. */
        juce::int64 announcedBytes = unknownSize;

        /** The bytes each frame takes, in an encoding whose frames are all alike; 0 in a block codec's. */
        int bytesPerFrame = 0;

        /** The frames each block of a block codec holds, where the header says; 0 where it does not. */
        juce::int64 framesPerBlock = 0;

        /** The frames the header gives besides the chunk's size: AIFF's COMM chunk, the fact chunk of a WAV
            in a block codec, a CAF's packet table. */
        std::optional<juce::int64> statedFrames;

        /** The sample rate as the header writes it, which may be fractional, or not a number at all. */
        std::optional<double> sampleRate;

        /** Whether everything after the audio chunk is whole chunks, up to the file's end. */
        bool onlyChunksFollow = false;

        /** How many audio chunks the file holds: one, or more where the walk goes on past the first. */
        int numAudioChunks = 1;
    };

    static constexpr juce::int64 unknownSize = -1;

    /** Reads the chunks from the stream's start; fails, saying why, when the audio cannot be placed. */
    static juce::Result findAudio (juce::InputStream& stream, Audio& audio);

private:
    class Walk;
};
