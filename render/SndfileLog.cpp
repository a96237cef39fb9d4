#include "SndfileLog.h"

namespace
{
// The sizes that cover the audio: the audio chunk's own in WAV and AIFF, and the whole file's in Wave64 and
// RF64, whose audio chunk sizes the library does not check. A short whole-file size in WAV or AIFF is left
// alone: the audio may still be all there, with only a missing pad byte or a later chunk cut.
const juce::StringArray sizedChunks { "data", "SSND", "riff", "Riff size" };

// A size of all ones is what a recorder writes when it cannot go back to fill it in: it announces nothing.
constexpr juce::int64 unknownSize = 0xffffffff;
} // namespace

SndfileLog::SndfileLog (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
        missingBytes = juce::jmax (missingBytes, getShortfall (line));
}

juce::int64 SndfileLog::getShortfall (const juce::String& line)
{
    const auto chunk = line.upToFirstOccurrenceOf (":", false, false).trim();

    if (! sizedChunks.contains (chunk) || ! line.contains ("(should be "))
        return 0;

    const auto announced = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    const auto present = line.fromFirstOccurrenceOf ("(should be ", false, false).getLargeIntValue();

    if (announced >= unknownSize)
        return 0;

    return juce::jmax ((juce::int64) 0, announced - present);
}
