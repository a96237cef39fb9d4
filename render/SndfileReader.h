#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <vector>

/** An audio file of any type libsndfile reads (WAV, RF64, Wave64, AIFF, CAF, FLAC, Ogg Vorbis, Opus and
    their encodings), read as floating point frames. A file that ends before the length its header
    announces is refused when it is opened, and a read the decoder cannot fill fails instead of being
    padded with silence that was never recorded. */
class SndfileReader : public juce::AudioFormatReader
{
public:
    /** Opens a file for reading; null, with `result` saying why, if it cannot be read whole. */
    static std::unique_ptr<SndfileReader> open (const juce::File& file, juce::Result& result);

    ~SndfileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Why the last read failed: the file's name, the frames it announced and the frames it gave. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    SndfileReader (SNDFILE* file, const SF_INFO& info, const juce::File& source);

    juce::Result checkLength();
    juce::int64 countFramesDecoded() const;
    int readFrames (juce::int64 start, int numFrames);
    juce::String describeShortfall (juce::int64 framesAnnounced, juce::int64 framesHeld) const;
    juce::String describeDecoderStop (juce::int64 framesRead) const;

    SNDFILE* const handle;
    const SF_INFO info;
    const juce::File source;
    std::vector<float> interleaved;
    juce::int64 position = 0;
    juce::String problem;
};
