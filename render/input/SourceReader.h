#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What a render reads: an input file or the built-in demo signal, as floating point frames. A read that
    fails keeps why, with the source's name, and the render fails with that. */
class SourceReader : public juce::AudioFormatReader
{
public:
    /** Why the first failed read failed: the source's name and what is wrong with it; empty while none has. */
    const juce::String& getProblem() const noexcept { return problem; }

protected:
    SourceReader (const juce::String& typeName, const juce::String& sourceName)
        : juce::AudioFormatReader (nullptr, typeName), name (sourceName)
    {
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    void setProblem (const juce::String& reason)
    {
        if (problem.isEmpty())
            problem = name + ": " + reason;
    }

private:
    const juce::String name;
    juce::String problem;
};
