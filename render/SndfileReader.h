#pragma once

#include "InputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <vector>

/** An audio file of a type the renderer reads (WAV, RF64, Wave64, AIFF, AIFF-C, CAF, FLAC, Ogg Vorbis,
    Opus), read by libsndfile in any encoding it knows, as floating point frames. open() refuses a file
    that does not hold all the audio its header announces: for the chunked containers by their own
    layout, for compressed streams by the decoder reaching the announced end. A read the decoder cannot
    fill fails instead of being padded with silence that was never recorded. */
class SndfileReader : public juce::AudioFormatReader
{
public:
    /** Opens a file and checks that it is whole; null, with `result` saying why, if it is not. */
    static std::unique_ptr<SndfileReader> open (const juce::File& file, juce::Result& result);

    /** Opens a file that open() has checked before, without checking it again, at the length the check found;
        null, with `result` saying why, if the path no longer names that file as it was. */
    static std::unique_ptr<SndfileReader> reopen (const juce::File& file, const InputFile::Stamp& checked,
                                                  juce::int64 checkedLength, juce::Result& result);

    ~SndfileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Which file this is, as it was when opened. */
    const InputFile::Stamp& getStamp() const noexcept { return input->getStamp(); }

    /** Why the last read failed: the file's name, the frames it announced and the frames it gave. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    SndfileReader (std::unique_ptr<InputFile> input, SNDFILE* handle, const SF_INFO& info, const juce::File& source);

    static std::unique_ptr<SndfileReader> openInput (const juce::File& file, juce::Result& result);
    juce::Result checkLength();
    juce::Result checkContainer();
    juce::Result checkOggEnd();

    /** Looks at the file through the same stream as the library, which expects to find it where it left it. */
    template <typename Look> auto lookAside (Look&& look)
    {
        const auto libraryPosition = input->getPosition();
        const auto seen = look (*input);
        input->setPosition (libraryPosition);
        return seen;
    }
    juce::int64 countFramesDecoded() const;
    int readFrames (juce::int64 start, int numFrames);
    juce::String describeShortfall (juce::int64 framesAnnounced, juce::int64 framesHeld) const;
    juce::String describeDecoderStop (juce::int64 framesRead) const;

    const std::unique_ptr<InputFile> input; // what libsndfile reads through; it outlives the handle
    SNDFILE* const handle;
    const SF_INFO info;
    const juce::File source;
    std::vector<float> interleaved;
    juce::int64 position = 0;
    juce::String problem;
    juce::String decoderError; // the first damage a read met
};
