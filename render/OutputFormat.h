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

    /** Fails, saying why, when a render of this many frames cannot be held by the output file's format.
        WAV becomes RF64 past 4 GiB; AIFF's sizes stop short of 4 GiB. */
    static juce::Result checkLength (const juce::File& file, int numChannels, int bitsPerSample, juce::int64 numFrames);
};
