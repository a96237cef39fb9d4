#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The audio formats the renderer writes, chosen by the output file's extension. */
class OutputFormat
{
public:
    /** The format for a .wav, .aif, .aiff or .flac file; null for any other extension. */
    static std::unique_ptr<juce::AudioFormat> forFile (const juce::File& file);

    /** 32 where the format has it (floating point WAV, which quantises nothing), else its deepest integer depth. */
    static int getDefaultBitDepth (juce::AudioFormat& format);

    /** The depths out of 16, 24 and 32 that the format writes, as text for messages: "16 or 24". */
    static juce::String describeBitDepths (juce::AudioFormat& format);
};
