/*
 * Synthesizes a faded sum of sine harmonics on demand: the constructor fixes the rate, length and
 * channel count that getSample relies on, and a read evaluates it once per frame, keeping no state
 * between reads.
 */
#include "DemoSignalReader.h"

#include <cmath>

namespace
{
constexpr double demoSampleRate = 48000.0;
constexpr double demoSeconds = 10.0;
constexpr double fundamentalHz = 220.0;
constexpr int numHarmonics = 8;
constexpr double peakLevel = 0.25; // each harmonic's share before the 1/n roll-off
constexpr double fadeSeconds = 0.05;
} // namespace

DemoSignalReader::DemoSignalReader() : SourceReader ("Vacillo demo signal", "the demo signal")
{
    sampleRate = demoSampleRate;
    lengthInSamples = (juce::int64) (demoSeconds * demoSampleRate);
    numChannels = 2;
}

// The int pointers are written as floats, null channels are skipped, and frames outside the signal
// become silence, so a read never fails.
bool DemoSignalReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float sample = getSample (startSampleInFile + i);

        // Both channels carry the same tone: whatever differs between them at the output is the effect's doing.
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                reinterpret_cast<float*> (destChannels[c])[startOffsetInDestBuffer + i] = sample;
    }

    return true;
}

float DemoSignalReader::getSample (juce::int64 position) const
{
    if (position < 0 || position >= lengthInSamples)
        return 0.0f;

    const double time = (double) position / sampleRate;
    const double remaining = (double) (lengthInSamples - position) / sampleRate;
    // The nearer end sets the gain: position 1200 is at 0.025 s, half of the fade, so it gets 0.5.
    const double fade = juce::jmin (1.0, time / fadeSeconds, remaining / fadeSeconds);

    double sum = 0.0;

    for (int n = 1; n <= numHarmonics; ++n)
        sum += std::sin (juce::MathConstants<double>::twoPi * fundamentalHz * n * time) / n;

    // The eight 1/n weights add up to about 2.72, so the result stays within about 0.68 of zero,
    // short of full scale.
    return (float) (peakLevel * fade * sum);
}
