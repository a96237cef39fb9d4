/*
 * Tells a file's type by comparing its first bytes with a list of signatures, each of which leads
 * to an entry in one table of types. identify() first steps over an ID3 tag, if there is one, and
 * leaves the comparison to identifyAt(), which works at any position. Both move the stream and do
 * not put it back.
 */
#include "InputTypes.h"

#include <array>
#include <cstring>

namespace
{
using namespace InputTypes;

// Indexed by the value of Kind, so the entries must stand in the enum's order: a new kind put in
// one place only would make identifyAt() return the wrong type.
const std::array<Type, 8> types { {
    { Kind::wav, "WAV", Wholeness::byChunks, "WAV" },
    { Kind::rf64, "RF64", Wholeness::byChunks, "RF64" },
    { Kind::wave64, "Wave64", Wholeness::byChunks, "Wave64" },
    { Kind::aiff, "AIFF", Wholeness::byChunks, "AIFF" },
    { Kind::aiffC, "AIFF-C", Wholeness::byChunks, "AIFF-C" },
    { Kind::caf, "CAF", Wholeness::byChunks, "CAF" },
    { Kind::flac, "FLAC", Wholeness::byFrames, "FLAC" },
    { Kind::ogg, "Ogg", Wholeness::byPages, "Ogg Vorbis, Opus" },
} };

/** A type's first bytes, and those from its eighth byte where they tell it from others. */
struct Signature
{
    Kind kind;
    const char* start;
    const char* atEight = nullptr; // any, where null
    size_t bytes = 4;              // of `start`
};

// Wave64 names its file by a GUID whose first four bytes spell "riff".
constexpr char wave64Riff[] = "riff\x2e\x91\xcf\x11\xa5\xd6\x28\xdb\x04\xc1\x00\x00";

const Signature signatures[] = {
    { Kind::wav, "RIFF", "WAVE" },
    { Kind::wav, "RIFX", "WAVE" },
    { Kind::rf64, "RF64", "WAVE" },
    { Kind::rf64, "BW64", "WAVE" },
    { Kind::wave64, wave64Riff, nullptr, 16 },
    { Kind::aiff, "FORM", "AIFF" },
    { Kind::aiffC, "FORM", "AIFC" },
    { Kind::caf, "caff" },
    { Kind::flac, "fLaC" },
    { Kind::ogg, "OggS" },
};

// Succeeds on a single byte and leaves zeros for what the file lacks. A short file can thus still
// match a four-byte signature, while a RIFF cut before its eighth byte finds zeros instead of WAVE
// and does not match.
bool readAt (juce::InputStream& input, juce::int64 position, juce::uint8* bytes, int size)
{
    std::memset (bytes, 0, (size_t) size);
    return input.setPosition (position) && input.read (bytes, size) > 0;
}
} // namespace

const Type* InputTypes::identify (juce::InputStream& input)
{
    juce::uint8 head[10];

    if (! readAt (input, 0, head, sizeof (head)) || std::memcmp (head, "ID3", 3) != 0)
        return identifyAt (input, 0);

    // An ID3 tag's size is in 7-bit bytes; a footer, when its flag says so, adds 10 more.
    const auto size =
        (juce::int64) (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f);
    // The size leaves out the tag's own 10-byte header, hence the first 10. Size bytes 0, 0, 2, 1
    // give 2 * 128 + 1 = 257, so the audio is looked for at 267, or at 277 with a footer.
    return identifyAt (input, 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0));
}

const Type* InputTypes::identifyAt (juce::InputStream& input, juce::int64 position)
{
    juce::uint8 head[16];

    if (! readAt (input, position, head, sizeof (head)))
        return nullptr;

    for (const auto& signature : signatures)
        if (std::memcmp (head, signature.start, signature.bytes) == 0 &&
            (signature.atEight == nullptr || std::memcmp (head + 8, signature.atEight, 4) == 0))
            return &types[(size_t) signature.kind];

    return nullptr;
}

juce::String InputTypes::describeAll (const char* lastJoin)
{
    juce::StringArray names;

    for (const auto& type : types)
        names.add (type.readAs);

    const auto all = names.joinIntoString (", ");
    // The last comma is the one inside Ogg's own entry, which is how "Ogg Vorbis, Opus" ends as
    // "Ogg Vorbis and Opus". The + 2 skips the comma and its space.
    const auto lastComma = all.lastIndexOf (", ");
    return all.substring (0, lastComma) + " " + lastJoin + " " + all.substring (lastComma + 2);
}
