/*
 * Opens an audio input for rendering and refuses one that cannot be used. Both ways in, the first
 * check and the later reopening, go through the same step, which opens the file and picks a FLAC
 * or a libsndfile reader by the file's first bytes. The first check then examines the file and its
 * sample rate; reopening instead compares the file with the stamp and length noted earlier. A null
 * reader comes with the reason in `result`.
 */
#include "InputReader.h"

#include "FlacReader.h"
#include "SndfileReader.h"

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace
{
/** Whether the file is native FLAC: "fLaC" at its start, or after the ID3 tag some taggers put before it. */
bool isNativeFlac (InputFile& input)
{
    juce::uint8 head[10] = {};

    if (! input.setPosition (0) || input.read (head, 10) < 4)
        return false;

    // For example, size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so "fLaC" is looked for at 10 +
    // 257 = 267, or at 277 with a footer.
    if (std::memcmp (head, "ID3", 3) == 0)
    {
        // The tag's size is in 7-bit bytes; a footer, when its flag says so, adds 10 more.
        const auto size =
            (juce::int64) (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f);

        if (! input.setPosition (10 + size + ((head[5] & 0x10) != 0 ? 10 : 0)) || input.read (head, 4) < 4)
            return false;
    }

    return std::memcmp (head, "fLaC", 4) == 0;
}
} // namespace

InputReader::InputReader (std::unique_ptr<InputFile> inputFile, const juce::File& sourceFile,
                          const juce::String& formatName)
    : juce::AudioFormatReader (nullptr, formatName), input (std::move (inputFile)), source (sourceFile)
{
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

std::unique_ptr<InputReader> InputReader::open (const juce::File& file, juce::Result& result)
{
    auto reader = openUnchecked (file, result);

    if (reader != nullptr)
        result = reader->checkWhole();

    // Relies on openUnchecked having left a failure in `result` whenever it returned no reader;
    // otherwise this would dereference null.
    if (result.wasOk())
        result = checkSampleRate (reader->statedSampleRate.value_or (reader->sampleRate));

    return result.wasOk() ? std::move (reader) : nullptr;
}

juce::Result InputReader::checkSampleRate (double rate)
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return juce::Result::fail ("its sample rate is not a finite positive number");

    if (VacilloAudioProcessor::isUsableSampleRate (rate))
        return juce::Result::ok();

    std::ostringstream written; // as people write numbers: 44100, 999.99, 1e+300
    // Six digits would turn a whole rate such as 1234567 into 1.23457e+06, so whole rates below
    // 1e15 get fifteen.
    written << std::setprecision (rate == std::floor (rate) && rate < 1.0e15 ? 15 : 6) << rate;
    return juce::Result::fail ("its sample rate, " + juce::String (written.str()) +
                               " Hz, is outside the rates the effect runs at (" +
                               juce::String ((juce::int64) VacilloAudioProcessor::lowestSampleRate) + " to " +
                               juce::String ((juce::int64) VacilloAudioProcessor::highestSampleRate) + " Hz)");
}

std::unique_ptr<InputReader> InputReader::reopen (const juce::File& file, const InputFile::Stamp& checked,
                                                  juce::int64 checkedLength, juce::Result& result)
{
    auto reader = openUnchecked (file, result);

    if (reader == nullptr)
        return nullptr;

    // A reader may report more samples than were checked, and is then cut to the checked length
    // below; one with fewer is refused.
    if (reader->getStamp() != checked || checkedLength > reader->lengthInSamples)
    {
        result = juce::Result::fail ("has changed since it was checked; nothing was rendered from it");
        return nullptr;
    }

    reader->lengthInSamples = checkedLength;
    return reader;
}

std::unique_ptr<InputReader> InputReader::openUnchecked (const juce::File& file, juce::Result& result)
{
    auto input = std::make_unique<InputFile>();
    result = input->open (file);

    if (result.failed())
    {
        result = juce::Result::fail ("cannot read it: " + result.getErrorMessage());
        return nullptr;
    }

    // The file is checked, then read again from the start: only a file stays the same between the two.
    if (! input->isRegularFile())
    {
        result = juce::Result::fail ("cannot read it: it is not a regular file of known size");
        return nullptr;
    }

    if (isNativeFlac (*input))
        return FlacReader::open (std::move (input), file, result);

    return SndfileReader::open (std::move (input), file, result);
}

void InputReader::setProblem (const juce::String& reason)
{
    // Keeps the first reason; later calls change nothing.
    if (problem.isEmpty())
        problem = source.getFullPathName() + ": " + reason;
}
