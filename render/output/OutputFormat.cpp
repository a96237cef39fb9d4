#include "OutputFormat.h"

namespace
{
constexpr int offeredDepths[] = { 16, 24, 32 };

// The framework's AIFF writer stops a little short of the 4 GiB that the format's 32-bit sizes reach.
constexpr juce::int64 largestAiffBytes = 0xfff00000;

// A RIFF file's sizes are 32 bits; the framework writes at most this much before the audio.
constexpr juce::int64 riffLimit = 0x100000000;
constexpr juce::int64 wavHeaderRoom = 1024;
} // namespace

std::optional<OutputFormat> OutputFormat::forFile (const juce::File& file)
{
    if (file.hasFileExtension (".wav"))
        return OutputFormat (Kind::wav);

    if (file.hasFileExtension (".aif;.aiff"))
        return OutputFormat (Kind::aiff);

    if (file.hasFileExtension (".flac"))
        return OutputFormat (Kind::flac);

    return std::nullopt;
}

std::unique_ptr<juce::AudioFormat> OutputFormat::create() const
{
    switch (kind)
    {
    case Kind::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case Kind::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case Kind::flac:
        return std::make_unique<juce::FlacAudioFormat>();
    }

    return nullptr;
}

bool OutputFormat::writesBitDepth (int bitsPerSample) const
{
    return create()->getPossibleBitDepths().contains (bitsPerSample);
}

int OutputFormat::getDefaultBitDepth() const
{
    int deepest = 0;

    for (int depth : offeredDepths)
        if (writesBitDepth (depth))
            deepest = depth;

    return deepest;
}

juce::String OutputFormat::describeBitDepths() const
{
    juce::StringArray depths;

    for (int depth : offeredDepths)
        if (writesBitDepth (depth))
            depths.add (juce::String (depth));

    if (depths.size() < 2)
        return depths.joinIntoString ({});

    const auto last = depths[depths.size() - 1];
    depths.remove (depths.size() - 1);
    return depths.joinIntoString (", ") + " or " + last;
}

juce::Result OutputFormat::checkLength (const juce::File& file, int numChannels, int bitsPerSample,
                                        juce::int64 numFrames) const
{
    juce::int64 bytes = 0;

    if (numFrames < 0 || __builtin_mul_overflow (numFrames, (juce::int64) numChannels * (bitsPerSample / 8), &bytes))
        return juce::Result::fail (file.getFullPathName() + ": " + juce::String (numFrames) +
                                   " frames are more than any audio file holds");

    if (kind == Kind::aiff && bytes >= largestAiffBytes)
        return juce::Result::fail (file.getFullPathName() + ": " + juce::String (bytes) +
                                   " bytes of audio are more than an AIFF file holds (" +
                                   juce::String (largestAiffBytes) + "); write WAV or FLAC instead");

    // The framework's WAV writer becomes RF64 only once the audio itself passes 4 GiB; audio a little short
    // of it, with the header, would overflow the RIFF size.
    if (kind == Kind::wav && bytes < riffLimit && bytes >= riffLimit - wavHeaderRoom)
        return juce::Result::fail (file.getFullPathName() + ": " + juce::String (bytes) +
                                   " bytes of audio fall just short of the 4 GiB at which a WAV file becomes RF64, "
                                   "where its header cannot give its size; write another depth or FLAC instead");

    return juce::Result::ok();
}
