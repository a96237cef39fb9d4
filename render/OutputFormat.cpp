/*
 * Picks a format by file extension, reports the sample depths it offers, and checks whether a
 * render fits in an AIFF file. Both depth queries walk one ascending list and ask the format about
 * each entry, so other depths it may have are ignored. Nothing is kept between calls.
 */
#include "OutputFormat.h"

namespace
{
constexpr int offeredDepths[] = { 16, 24, 32 };

// The framework's AIFF writer stops a little short of the 4 GiB that the format's 32-bit sizes reach.
constexpr juce::int64 largestAiffBytes = 0xfff00000;
} // namespace

std::unique_ptr<juce::AudioFormat> OutputFormat::forFile (const juce::File& file)
{
    if (file.hasFileExtension (".wav"))
        return std::make_unique<juce::WavAudioFormat>();

    if (file.hasFileExtension (".aif;.aiff"))
        return std::make_unique<juce::AiffAudioFormat>();

    if (file.hasFileExtension (".flac"))
        return std::make_unique<juce::FlacAudioFormat>();

    return nullptr;
}

int OutputFormat::getDefaultBitDepth (juce::AudioFormat& format)
{
    int deepest = 0;

    // Ascending order makes the last match the deepest: 16 and 24 give 24, and none of the three
    // leaves 0.
    for (int depth : offeredDepths)
        if (format.getPossibleBitDepths().contains (depth))
            deepest = depth;

    return deepest;
}

juce::String OutputFormat::describeBitDepths (juce::AudioFormat& format)
{
    juce::StringArray depths;

    for (int depth : offeredDepths)
        if (format.getPossibleBitDepths().contains (depth))
            depths.add (juce::String (depth));

    if (depths.size() < 2)
        return depths.joinIntoString ({});

    const auto last = depths[depths.size() - 1];
    depths.remove (depths.size() - 1);
    return depths.joinIntoString (", ") + " or " + last;
}

juce::Result OutputFormat::checkLength (const juce::File& file, int numChannels, int bitsPerSample,
                                        juce::int64 numFrames)
{
    // The product is 64-bit because numFrames leads it. Stereo at 24 bits takes 6 bytes a frame,
    // so AIFF is refused from 715,653,120 frames on.
    const auto bytes = numFrames * numChannels * (bitsPerSample / 8);

    if (! file.hasFileExtension (".aif;.aiff") || bytes < largestAiffBytes)
        return juce::Result::ok();

    return juce::Result::fail (file.getFullPathName() + ": " + juce::String ((double) bytes / (1 << 30), 1) +
                               " GiB of audio is more than an AIFF file holds (4 GiB); write WAV or FLAC instead");
}
