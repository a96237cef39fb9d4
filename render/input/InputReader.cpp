/*
 * Turns a path into a reader of samples, either checked now or matched against an earlier check.
 * Both ways begin in openUnchecked(), which opens the file, finds its type by its first bytes and
 * hands the open file over to the FLAC or the libsndfile reader. open() then has the reader judge
 * its own file before the sample rate is tested, while reopen() compares stamps instead. A null
 * reader must come with a failed result, since that result alone keeps open() from asking it for a
 * rate.
 */
#include "InputReader.h"

#include "FlacReader.h"
#include "InputTypes.h"
#include "SndfileReader.h"

#include "plugin/PluginProcessor.h"

#include <array>
#include <charconv>
#include <cmath>

InputReader::InputReader (std::unique_ptr<InputFile> opened, const juce::File& sourceFile, const juce::String& typeName)
    : SourceReader (typeName, sourceFile.getFullPathName()), inputFile (std::move (opened)), source (sourceFile)
{
}

std::unique_ptr<InputReader> InputReader::open (const juce::File& file, juce::Result& result)
{
    auto reader = openUnchecked (file, result);

    if (reader != nullptr)
        result = reader->checkWhole();

    // The stated rate goes before the decoder's whole number, which may hide a fraction: 999.99 Hz
    // could come out as 1000 and pass.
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

    // The shortest digits that give the rate back (44100, 999.9999999, 1e+300): a rate rounded to the
    // limit it misses would read as if it were within it.
    const auto notation = rate >= 1.0e-3 && rate < 1.0e15 ? std::chars_format::fixed : std::chars_format::scientific;
    std::array<char, 40> written {};
    // to_chars writes no terminator: keeping the last byte of the zeroed array out of its range
    // leaves one for juce::String.
    std::to_chars (written.data(), written.data() + written.size() - 1, rate, notation);
    return juce::Result::fail ("its sample rate, " + juce::String (written.data()) +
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

    // A fresh opening may report more samples than the check found, and is then held to the
    // checked length; one that reports fewer is refused, as reads up to that length could not be
    // filled.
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

    // Identifying moves the stream, so the reader that takes it over does not find it at its
    // start. An unknown type is null and goes to libsndfile's reader all the same.
    const auto* type = InputTypes::identify (*input);

    if (type != nullptr && type->kind == InputTypes::Kind::flac)
        return FlacReader::open (std::move (input), file, result);

    return SndfileReader::open (std::move (input), type, file, result);
}
