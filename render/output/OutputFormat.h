#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

/** The audio format an output is written in, chosen once, by its file's extension: WAV, AIFF or FLAC. */
class OutputFormat
{
public:
    /** The format for a .wav, .aif, .aiff or .flac file; none for any other extension. */
    static std::optional<OutputFormat> forFile (const juce::File& file);

    /** The framework's writer of the format. */
    std::unique_ptr<juce::AudioFormat> create() const;

    /** 32 where the format has it (floating point WAV, which quantises nothing), else its deepest integer depth. */
    int getDefaultBitDepth() const;

    bool writesBitDepth (int bitsPerSample) const;

    /** The depths out of 16, 24 and 32 that the format writes, as text for messages: "16 or 24". */
    juce::String describeBitDepths() const;

    /** Fails, saying why, when a render of this many frames cannot be held by a file of the format. WAV
        becomes RF64 past 4 GiB; AIFF's sizes stop short of 4 GiB. */
    juce::Result checkLength (const juce::File& file, int numChannels, int bitsPerSample, juce::int64 numFrames) const;

private:
    enum class Kind
    {
        wav,
        aiff,
        flac
    };

    explicit OutputFormat (Kind formatKind) : kind (formatKind) {}

    Kind kind;
};
