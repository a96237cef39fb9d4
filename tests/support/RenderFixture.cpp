/*
 * Gives each test a scratch directory of its own, made in SetUp and removed in TearDown. The
 * render variants differ only in the command line they build, and all end in run, which starts the
 * child process inside that directory and collects its output and exit code. The write helpers
 * make the input files there, while the read helpers load results back for comparison. Failures
 * are reported through gtest, mostly without stopping the test.
 */
#include "RenderFixture.h"

#include "FrameworkComplaints.h"

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

void RenderFixture::SetUp()
{
    // A random name, as CTest may run several of these tests at once.
    const auto name = "vacillo-render-test-" + juce::String::toHexString (juce::Random().nextInt64());
    directory = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    // A fatal failure here makes gtest skip the test body, so no test runs without its directory.
    ASSERT_TRUE (directory.createDirectory().wasOk());
}

void RenderFixture::TearDown() { directory.deleteRecursively(); }

// An absolute path is returned as it is, because getChildFile only resolves relative names against
// the directory.
juce::File RenderFixture::file (const juce::String& name) const { return directory.getChildFile (name); }

RenderFixture::Run RenderFixture::render (const juce::StringArray& arguments) const
{
    juce::StringArray commandLine { VACILLO_RENDER_EXECUTABLE };
    commandLine.addArray (arguments);
    return run (commandLine);
}

RenderFixture::Run RenderFixture::renderWithFileSizeLimit (juce::int64 bytes, const juce::StringArray& arguments) const
{
    // Given as a single value, the limit becomes both soft and hard, so an unprivileged renderer
    // cannot raise it again.
    return renderWithLimit ("--fsize=" + juce::String (bytes), arguments);
}

RenderFixture::Run RenderFixture::renderWithOpenFileLimit (int files, const juce::StringArray& arguments) const
{
    return renderWithLimit ("--nofile=" + juce::String (files), arguments);
}

RenderFixture::Run RenderFixture::renderWithLimit (const juce::String& limit, const juce::StringArray& arguments) const
{
    // prlimit sets the limit on itself and then becomes the renderer, which inherits it.
    juce::StringArray commandLine { "prlimit", limit, "--", VACILLO_RENDER_EXECUTABLE };
    commandLine.addArray (arguments);
    return run (commandLine);
}

RenderFixture::Run RenderFixture::renderAsAnotherUser (const juce::StringArray& arguments) const
{
    // The other user must be able to create its output here. The check is an EXPECT because
    // gtest's ASSERT macros work only in functions returning void.
    EXPECT_EQ (chmod (directory.getFullPathName().toRawUTF8(), 0777), 0);

    juce::StringArray commandLine;

    // Root may write any file: the renderer then runs as nobody instead.
    if (geteuid() == 0)
        commandLine.addArray ({ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--" });

    commandLine.add (VACILLO_RENDER_EXECUTABLE);
    commandLine.addArray (arguments);
    return run (commandLine);
}

// The working directory belongs to the whole process, so two threads must not call this at once.
// It is restored before the output is checked, whether or not the program started.
RenderFixture::Run RenderFixture::run (const juce::StringArray& commandLine) const
{
    // The child inherits the working directory, so relative names land in the scratch directory.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    directory.setAsCurrentWorkingDirectory();

    juce::ChildProcess process;
    // An exit code of -1 remains when the program could not be started or did not finish in time.
    Run run { -1, {} };

    if (process.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Reading comes before waiting: a child that fills the pipe would otherwise block and
        // never exit. This call lasts until the output closes, so the 60 seconds below count only
        // from then.
        run.output = process.readAllProcessOutput();

        // The output closes a moment before the process is reaped; only then is its exit code known.
        if (process.waitForProcessToFinish (60000))
            run.exitCode = (int) process.getExitCode();
    }

    previous.setAsCurrentWorkingDirectory();
    expectNoFrameworkComplaints (run.output, commandLine.joinIntoString (" "));
    return run;
}

juce::File RenderFixture::writeSignal (const juce::String& name, int numChannels) const
{
    return writeAudio (name, makeSignal (numChannels));
}

// The extension must belong to one of the basic formats, and the name should be new in the
// directory, since FileOutputStream appends to a file that already exists.
juce::File RenderFixture::writeAudio (const juce::String& name, const juce::AudioBuffer<float>& audio) const
{
    const auto target = file (name);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (target.getFileExtension());
    auto stream = std::make_unique<juce::FileOutputStream> (target);

    const std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                 format->getPossibleBitDepths().getLast(), {}, 0));
    EXPECT_NE (writer, nullptr) << name;

    if (writer != nullptr)
    {
        // The writer owns the stream only once it has been created; after a failure the unique_ptr
        // still deletes it. The writer's destructor completes the header, so the file is ready
        // when this function returns.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    return target;
}

juce::AudioBuffer<float> RenderFixture::makeSignal (int numChannels)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);

    // At 44.1 kHz the first channel's main tone is about 211 Hz and the second's about 421 Hz, so
    // swapped channels show up. The shared tone is near 2.8 kHz. The sum stays within 0.6 and
    // cannot clip.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (c, i, 0.5f * (float) std::sin (0.03 * (c + 1) * i) + 0.1f * (float) std::sin (0.4 * i));

    return signal;
}

std::unique_ptr<juce::AudioFormatReader> RenderFixture::openReader (const juce::File& audioFile)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (audioFile));
}

// An unreadable file fails the test but still returns an empty buffer, so callers go on running.
// The length must fit an int.
juce::AudioBuffer<float> RenderFixture::readAudio (const juce::File& audioFile)
{
    const auto reader = openReader (audioFile);

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << audioFile.getFullPathName();
        return {};
    }

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

juce::MemoryBlock RenderFixture::readBytes (const juce::File& anyFile)
{
    juce::MemoryBlock bytes;
    anyFile.loadFileAsData (bytes);
    return bytes;
}

juce::StringArray RenderFixture::listFiles (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true))
        names.add (entry.getFile().getRelativePathFrom (folder));

    // Directory order depends on the file system; sorting lets tests compare against a fixed list.
    names.sort (false);
    return names;
}

void RenderFixture::writeFormatChunk16BitStereo (juce::OutputStream& header, int rate)
{
    header.write ("fmt ", 4);
    header.writeInt (16);
    header.writeShort (1); // integer PCM
    header.writeShort (2);
    header.writeInt (rate);
    // Bytes per second: two channels of two bytes make a frame of 4, so 44100 Hz gives 176400.
    header.writeInt (rate * 4);
    header.writeShort (4);
    header.writeShort (16);
}

void RenderFixture::writeHeaderAndHole (const juce::File& file, const juce::MemoryOutputStream& header,
                                        juce::int64 length)
{
    ASSERT_TRUE (file.replaceWithData (header.getData(), header.getDataSize()));
    // Extending a file this way adds zeros without writing them, so huge lengths cost little disk
    // space. The length must not be below the header's size, or the header is cut.
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) length), 0);
}
