#pragma once

#include "SourceReader.h"

/** The built-in demo signal, read like an audio file: ten seconds of a sustained stereo tone at 48 kHz,
    rich in harmonics so that both the pitch wobble and the level dips are plain to hear. Every sample is
    computed from its position, so any read gives the same values. */
class DemoSignalReader : public SourceReader
{
public:
    DemoSignalReader();

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    float getSample (juce::int64 position) const;
};
