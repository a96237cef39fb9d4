#pragma once

#include <juce_core/juce_core.h>

/** The types of file the renderer reads, each known by its first bytes and judged whole by what it carries.
    One table serves the readers, the walk over a container's chunks and the usage text. */
namespace InputTypes
{
enum class Kind
{
    wav,  // RIFF and RIFX
    rf64, // RF64 and BW64
    wave64,
    aiff,
    aiffC,
    caf,
    flac,
    ogg // Vorbis or Opus
};

/** How a file of the type is judged whole. */
enum class Wholeness
{
    byChunks, // the container's chunks: the audio chunk where they put it, at the length they give
    byPages,  // Ogg's pages: one stream, whole, in order
    byFrames, // FLAC's frames: their checksums and numbers, and the whole audio's MD5 signature
};

struct Type
{
    Kind kind;
    const char* name; // in messages: "cannot read this WAV file"
    Wholeness wholeness;
    const char* readAs; // in the list of types read: Ogg is read as Ogg Vorbis and Opus
};

/** The type of the file the stream holds, by its first bytes (past an ID3 tag before them, which some
    taggers put before FLAC); null when it is none the renderer reads. */
const Type* identify (juce::InputStream& input);

/** The type whose first bytes stand at this position; null when none does. */
const Type* identifyAt (juce::InputStream& input, juce::int64 position);

/** The types by name for messages and the usage text, the last joined by `lastJoin`: "WAV, RF64, Wave64,
    AIFF, AIFF-C, CAF, FLAC, Ogg Vorbis and Opus". */
juce::String describeAll (const char* lastJoin = "and");
} // namespace InputTypes
