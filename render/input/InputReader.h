#pragma once

#include "InputFile.h"
#include "SourceReader.h"

#include <memory>
#include <optional>

/** An input file of a type the renderer reads, as floating point frames: native FLAC by libFLAC, every other
    type by libsndfile. Opening checks that the file holds what its own header announces, by whatever the
    type carries to tell (see the readers); a read the file cannot fill, or damage found while reading,
    fails instead of being padded with silence that was never recorded, and says why. */
class InputReader : public SourceReader
{
public:
    /** Opens a file and checks that it is whole; null, with `result` saying why, if it is not. */
    static std::unique_ptr<InputReader> open (const juce::File& file, juce::Result& result);

    /** Opens a file that open() has checked before, without checking it again, at the length the check
        found; null, with `result` saying why, if the path no longer names that file as it was. */
    static std::unique_ptr<InputReader> reopen (const juce::File& file, const InputFile::Stamp& checked,
                                                juce::int64 checkedLength, juce::Result& result);

    /** Whether the effect runs at a rate a file states: a finite positive number from 1 kHz to 1 MHz, compared
        as the file writes it, fractions and all (999.99 Hz is below the range). */
    static juce::Result checkSampleRate (double rate);

    /** Which file this is, as it was when opened. */
    const InputFile::Stamp& getStamp() const noexcept { return inputFile->getStamp(); }

    /** The sample rate as the file states it, where that may be fractional or no number at all (the reader's
        own rate is the decoder's whole number); none where it is the decoder's. */
    std::optional<double> statedSampleRate;

protected:
    InputReader (std::unique_ptr<InputFile> opened, const juce::File& source, const juce::String& typeName);

    /** Whether the file holds all it announces, as far as can be told without reading it all. */
    virtual juce::Result checkWhole() = 0;

    const std::unique_ptr<InputFile> inputFile; // what the decoder reads through; it outlives the decoder
    const juce::File source;

private:
    static std::unique_ptr<InputReader> openUnchecked (const juce::File& file, juce::Result& result);
};
