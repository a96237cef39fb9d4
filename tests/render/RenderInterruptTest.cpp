#include "ChildProcess.h"
#include "FrameworkComplaints.h"
#include "QuitSignals.h"
#include "RenderFixture.h"
#include "WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

// A render stopped by the user or the system, with a real signal sent to the running program: it leaves
// no temporary file, keeps the files a batch finished before, and exits with 128 + the signal's number.

using namespace std::chrono_literals;

namespace
{
const int signalsStopping[] = { SIGINT, SIGTERM, SIGHUP };
} // namespace

class RenderInterruption : public RenderFixture
{
protected:
    /** A WAV file of silence long enough that no render of it ends before the test has stopped it: twenty
        minutes of 16-bit stereo at 48 kHz, whose audio the file system holds as a hole, not on the disk. */
    static void writeLongSilence (const juce::File& file)
    {
        constexpr juce::uint32 frames = 48000 * 60 * 20;
        constexpr juce::uint32 dataBytes = frames * 4;

        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt ((int) (36 + dataBytes));
        header.write ("WAVE", 4);
        writeFormatChunk16BitStereo (header, 48000);
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);
        writeHeaderAndHole (file, header, (juce::int64) header.getDataSize() + dataBytes);
    }

    /** Starts the renderer on these arguments, in the scratch folder; with a signal's name, with that signal
        ignored, as `nohup` starts a program. */
    void start (const juce::StringArray& arguments, const std::string& ignoredSignal = {})
    {
        std::vector<std::string> command { VACILLO_RENDER_EXECUTABLE };

        for (const auto& argument : arguments)
            command.push_back (argument.toStdString());

        if (! ignoredSignal.empty())
            command = ChildProcess::withSignalIgnored (ignoredSignal, command);

        renderer = std::make_unique<ChildProcess> (command, ChildProcess::Environment {}, log().toStdString(), SIGKILL,
                                                   directory.getFullPathName().toStdString());
    }

    /** Whether the renderer has begun writing a file in this folder: its temporary file holds data. */
    bool isWriting (const juce::String& folder) const
    {
        for (const auto& entry : juce::RangedDirectoryIterator (file (folder), false, "*_temp*"))
            if (entry.getFileSize() > 0)
                return true;

        return false;
    }

    /** Stops the renderer with these signals, one right after the other, and checks how it ended: with
        128 + the number of the one it took first (the system delivers the lowest number first). */
    void stopWith (std::initializer_list<int> signals)
    {
        for (const auto signal : signals)
            ASSERT_TRUE (renderer->sendSignal (signal));

        const auto status = renderer->waitForExit (60s);
        const auto output = juce::File (log()).loadFileAsString();
        ASSERT_TRUE (status.has_value()) << "still running after the signal";
        EXPECT_NE (std::find (signals.begin(), signals.end(), *status - 128), signals.end()) << *status << output;
        EXPECT_TRUE (output.contains ("stopped by")) << output;
        expectNoFrameworkComplaints (output, "vacillo-render");
        juce::File (log()).deleteFile();
    }

    juce::String log() const { return directory.getFullPathName() + ".log"; }

    std::unique_ptr<ChildProcess> renderer;
};

class RenderInterruptTest : public RenderInterruption, public ::testing::WithParamInterface<int>
{
};

TEST_P (RenderInterruptTest, SingleRenderLeavesNothingBehind)
{
    writeLongSilence (file ("long.wav"));
    start ({ "-q", "long.wav", "out.wav" });

    ASSERT_TRUE (waitUntil (30s, [&] { return isWriting ("."); })) << juce::File (log()).loadFileAsString();
    stopWith ({ GetParam() });

    EXPECT_EQ (listFiles (directory), juce::StringArray ({ "long.wav" }));
}

TEST_P (RenderInterruptTest, BatchKeepsTheFilesFinishedBefore)
{
    writeSignal ("short.wav", 2);
    writeLongSilence (file ("long1.wav"));
    writeLongSilence (file ("long2.wav"));
    ASSERT_TRUE (file ("rendered").createDirectory().wasOk());

    for (const auto* jobs : { "1", "3" })
    {
        start ({ "-q", "-j", jobs, "short.wav", "long1.wav", "long2.wav", "-o", "rendered", "--save-state", "saved" });

        ASSERT_TRUE (
            waitUntil (30s, [&] { return file ("rendered/short.wav").existsAsFile() && isWriting ("rendered"); }))
            << juce::File (log()).loadFileAsString();
        stopWith ({ GetParam() });

        EXPECT_EQ (listFiles (directory),
                   juce::StringArray ({ "long1.wav", "long2.wav", "rendered/short.wav", "short.wav" }))
            << jobs;
        file ("rendered/short.wav").deleteFile();
    }
}

INSTANTIATE_TEST_SUITE_P (Signals, RenderInterruptTest, ::testing::ValuesIn (signalsStopping),
                          [] (const auto& testParam) { return std::string (QuitSignals::getName (testParam.param)); });

TEST_F (RenderInterruption, MoreSignalsWhileItStopsLeaveNothingEither)
{
    writeLongSilence (file ("long.wav"));
    start ({ "-q", "long.wav", "out.wav", "--plot", "plot.png" });

    ASSERT_TRUE (waitUntil (30s, [&] { return isWriting ("."); })) << juce::File (log()).loadFileAsString();
    stopWith ({ SIGINT, SIGTERM, SIGHUP, SIGINT });

    EXPECT_EQ (listFiles (directory), juce::StringArray ({ "long.wav" }));
}

TEST_F (RenderInterruption, SignalIgnoredAtTheStartStaysIgnored)
{
    // Started as `nohup` starts it, a render goes on past a closed terminal.
    writeLongSilence (file ("long.wav"));
    start ({ "-q", "long.wav", "out.wav" }, "HUP");

    ASSERT_TRUE (waitUntil (30s, [&] { return isWriting ("."); })) << juce::File (log()).loadFileAsString();
    ASSERT_TRUE (renderer->sendSignal (SIGHUP));
    std::this_thread::sleep_for (500ms); // many blocks: it looks for a signal after each
    EXPECT_TRUE (renderer->isRunning());

    stopWith ({ SIGTERM });
    EXPECT_EQ (listFiles (directory), juce::StringArray ({ "long.wav" }));
}

TEST_F (RenderInterruption, FolderMovedWhileItRendersKeepsNoTemporaryFile)
{
    // The output's folder is moved away during the render: the temporary file goes with it, and is removed
    // there.
    writeLongSilence (file ("long.wav"));
    ASSERT_TRUE (file ("out").createDirectory().wasOk());
    start ({ "-q", "long.wav", "out/out.wav" });

    ASSERT_TRUE (waitUntil (30s, [&] { return isWriting ("out"); })) << juce::File (log()).loadFileAsString();
    ASSERT_TRUE (file ("out").moveFileTo (file ("moved")));
    stopWith ({ SIGTERM });

    EXPECT_EQ (listFiles (directory), juce::StringArray ({ "long.wav" }));
}
