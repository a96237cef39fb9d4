#pragma once

#include <juce_core/juce_core.h>

/** What libsndfile noticed while it opened a file, from the log it keeps. When a chunk's size announces
    more bytes than the file has, the library trims the audio to what is present and notes both numbers:
    "data : 264600 (should be 132300)". Those notes are the only place the announced length remains. */
class SndfileLog
{
public:
    explicit SndfileLog (const juce::String& text);

    /** How many more bytes of audio the file's header announces than the file holds; 0 when it holds all. */
    juce::int64 getMissingBytes() const noexcept { return missingBytes; }

private:
    static juce::int64 getShortfall (const juce::String& line);

    juce::int64 missingBytes = 0;
};
