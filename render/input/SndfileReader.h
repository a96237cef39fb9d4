#pragma once

#include "ContainerLayout.h"
#include "InputReader.h"
#include "InputTypes.h"

#include <sndfile.h>

#include <vector>

/** An audio file libsndfile reads (WAV, RF64, Wave64, AIFF, AIFF-C, CAF, Ogg Vorbis, Opus), in any encoding it
    knows. Opening checks that the file holds all the audio its header announces: the chunked containers by
    their own layout, Ogg by its pages and by the decoder reaching the last page's position. */
class SndfileReader : public InputReader
{
public:
    /** Opens the file of this type (null: none the renderer reads, which is refused by the library's name for
        it) with libsndfile, unchecked; null, with `result` saying why, if it refuses it. */
    static std::unique_ptr<InputReader> open (std::unique_ptr<InputFile> opened, const InputTypes::Type* type,
                                              const juce::File& sourceFile, juce::Result& result);

    ~SndfileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    SndfileReader (std::unique_ptr<InputFile> opened, const InputTypes::Type& type, SNDFILE* handle,
                   const SF_INFO& info, const juce::File& source);

    juce::Result checkWhole() override;
    juce::Result checkContainer();
    juce::Result describeCut (const ContainerLayout::Audio& audio, juce::int64 bytesHeld) const;
    juce::int64 findDecoderStart();
    juce::Result checkOgg();

    /** Looks at the file through the same stream as the library, which expects to find it where it left it. */
    template <typename Look> auto lookAside (Look&& look)
    {
        const auto libraryPosition = inputFile->getPosition();
        const auto seen = look (*inputFile);
        inputFile->setPosition (libraryPosition);
        return seen;
    }
    juce::int64 countFramesDecoded();
    int readFrames (juce::int64 start, int numFrames);
    juce::String describeDisagreement (juce::int64 framesAnnounced) const;
    juce::String describeShortfall (juce::int64 framesAnnounced, juce::int64 framesHeld) const;
    juce::String describeDecoderStop (juce::int64 framesRead) const;

    const InputTypes::Type& type;
    SNDFILE* const handle;
    const SF_INFO info;
    std::vector<float> interleaved;
    juce::int64 position = 0;
    juce::String decoderError; // the first damage a read met
};
