#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace juce
{
/** Lists of files as the test's messages show them. */
inline void PrintTo (const StringArray& strings, std::ostream* stream)
{
    *stream << "{ " << strings.joinIntoString (", ") << " }";
}
} // namespace juce

/** A scratch directory for one test, with helpers to make input files, run the built vacillo-render and
    read back what it wrote. */
class RenderFixture : public ::testing::Test
{
public:
    /** A file in the scratch directory. */
    juce::File file (const juce::String& name) const;

    struct Run
    {
        int exitCode;
        juce::String output; // standard output and standard error together
    };

    /** Runs another program (sox, flac, ...) in the scratch directory, as a user's tools make an input. */
    Run tool (const juce::StringArray& commandLine) const { return run (commandLine); }

protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int numSamples = 22050;

    void SetUp() override;
    void TearDown() override;

    /** Runs vacillo-render with these arguments; file names are relative to the scratch directory. */
    Run render (const juce::StringArray& arguments) const;

    /** The same, with no file of the process allowed to grow beyond `bytes`: writes past it fail as on a
        full disk. */
    Run renderWithFileSizeLimit (juce::int64 bytes, const juce::StringArray& arguments) const;

    /** The same, with at most this many files open at once in the process. */
    Run renderWithOpenFileLimit (int files, const juce::StringArray& arguments) const;

    /** The same as a user who owns none of the files and is in none of their groups ("nobody"), so that
        permissions apply also where the tests run as root. The scratch directory is opened to everyone. */
    Run renderAsAnotherUser (const juce::StringArray& arguments) const;

    /** A short file of tones, different in each channel, in the format its extension names. */
    juce::File writeSignal (const juce::String& name, int numChannels) const;

    /** A file of this audio at the fixture's rate, at the deepest the format has: float for WAV. */
    juce::File writeAudio (const juce::String& name, const juce::AudioBuffer<float>& audio) const;

    static juce::AudioBuffer<float> makeSignal (int numChannels);
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& audioFile);
    static juce::AudioBuffer<float> readAudio (const juce::File& audioFile);
    static juce::MemoryBlock readBytes (const juce::File& anyFile);

    /** Every file and folder below `folder`, by relative path, sorted. */
    static juce::StringArray listFiles (const juce::File& folder);

    /** The "fmt " chunk of 16-bit stereo PCM at this rate, as a WAV or an RF64 header holds it. */
    static void writeFormatChunk16BitStereo (juce::OutputStream& header, int rate);

    /** A file of this header and then zeros up to its length, which the file system holds as a hole. */
    static void writeHeaderAndHole (const juce::File& file, const juce::MemoryOutputStream& header, juce::int64 length);

    juce::File directory;

private:
    Run run (const juce::StringArray& commandLine) const;
    Run renderWithLimit (const juce::String& prlimitOption, const juce::StringArray& arguments) const;
};
