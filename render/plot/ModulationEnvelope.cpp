/*
 * Sorts a render's delay and gain trace into plot columns block by block, with a running position
 * that carries on from one add() to the next.
 */
#include "ModulationEnvelope.h"

ModulationEnvelope::ModulationEnvelope (int channels, juce::int64 samples, int maximumColumns, double rate)
    : numChannels (channels), totalSamples (samples),
      numColumns ((int) juce::jmin ((juce::int64) maximumColumns, samples)), sampleRate (rate),
      delay ((size_t) channels, std::vector<Range> ((size_t) numColumns)),
      gain ((size_t) channels, std::vector<Range> ((size_t) numColumns))
{
}

void ModulationEnvelope::add (const VacilloAudioProcessor::ModulationTrace& trace, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && position < totalSamples; ++i, ++position)
    {
        // Ten samples in four columns fall as 0-2, 3-4, 5-7 and 8-9. There are never more columns
        // than samples, so a complete render leaves no column empty.
        const auto column = (size_t) (position * numColumns / totalSamples);

        for (int c = 0; c < numChannels; ++c)
        {
            include (delay[(size_t) c][column], trace.delay[c][i]);
            include (gain[(size_t) c][column], trace.gain[c][i]);
        }
    }
}

void ModulationEnvelope::include (Range& range, float value) noexcept
{
    range.lowest = juce::jmin (range.lowest, value);
    range.highest = juce::jmax (range.highest, value);
}
