#include "RenderFixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// What the renderer refuses of the user's files, before it reads or writes anything, in the system's own
// words where it has them: folders where files belong, files the user may not read or write, rates the
// effect does not run at, a state that never ends.

namespace
{
struct RefusalCase
{
    const char* name;
    std::function<void (const juce::File&)> prepare; // makes the files the case is about in the scratch folder
    juce::StringArray arguments;
    bool asAnotherUser; // as a user who owns none of the files (root may read and write them all)
    const char* message;
};

void makeFolder (const juce::File& directory, const char* name, bool withAFileInIt = false)
{
    ASSERT_TRUE (directory.getChildFile (name).createDirectory().wasOk());

    if (withAFileInIt)
    {
        ASSERT_TRUE (directory.getChildFile (name).getChildFile ("keep").replaceWithText ("the user's"));
    }
}

void setMode (const juce::File& directory, const char* name, mode_t mode)
{
    ASSERT_EQ (chmod (directory.getChildFile (name).getFullPathName().toRawUTF8(), mode), 0);
}

void makeFileWithMode (const juce::File& directory, const char* name, mode_t mode)
{
    ASSERT_TRUE (directory.getChildFile (name).replaceWithText ("an earlier render"));
    setMode (directory, name, mode);
}

void makePipe (const juce::File& directory, const char* name)
{
    ASSERT_EQ (mkfifo (directory.getChildFile (name).getFullPathName().toRawUTF8(), 0666), 0);
}

void writeAtRate (const juce::File& directory, const char* name, double rate)
{
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (directory.getChildFile (name)), rate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> silence (1, 1000);
    silence.clear();
    writer->writeFromAudioSampleBuffer (silence, 0, 1000);
}

/** A WAV file that stops half-way through its audio: refused as soon as it is read. */
void writeCutInput (const juce::File& directory)
{
    juce::MemoryBlock whole;
    ASSERT_TRUE (directory.getChildFile ("in.wav").loadFileAsData (whole));
    ASSERT_TRUE (directory.getChildFile ("cut.wav").replaceWithData (whole.getData(), whole.getSize() / 2));
}

using Dir = const juce::File&;

const RefusalCase refusalCases[] = {
    { "EmptyFolderAsOutput",
      [] (Dir d) { makeFolder (d, "out.wav"); },
      { "in.wav", "out.wav" },
      false,
      "cannot write __DIR__/out.wav: Is a directory" },
    { "FolderWithFilesAsOutput",
      [] (Dir d) { makeFolder (d, "out.wav", true); },
      { "in.wav", "out.wav" },
      false,
      "cannot write __DIR__/out.wav: Is a directory" },
    { "FolderAsOutputBeforeTheInputIsRead",
      [] (Dir d)
      {
          makeFolder (d, "out.wav");
          writeCutInput (d);
      },
      { "cut.wav", "out.wav" },
      false,
      "cannot write __DIR__/out.wav: Is a directory" },
    { "FolderAsOutputOfABatch",
      [] (Dir d)
      {
          makeFolder (d, "rendered");
          makeFolder (d, "rendered/in.wav");
      },
      { "in.wav", "-o", "rendered" },
      false,
      "cannot write __DIR__/rendered/in.wav: Is a directory" },
    { "FolderAsPlot",
      [] (Dir d) { makeFolder (d, "plot.png"); },
      { "in.wav", "out.wav", "--plot", "plot.png" },
      false,
      "cannot write __DIR__/plot.png: Is a directory" },
    { "FolderAsSavedState",
      [] (Dir d) { makeFolder (d, "saved.state", true); },
      { "in.wav", "out.wav", "--save-state", "saved.state" },
      false,
      "cannot write __DIR__/saved.state: Is a directory" },
    { "ReadOnlyOutput",
      [] (Dir d) { makeFileWithMode (d, "out.wav", 0444); },
      { "in.wav", "out.wav" },
      true,
      "cannot write __DIR__/out.wav: Permission denied" },
    { "OutputOfAnotherUser",
      [] (Dir d) { makeFileWithMode (d, "out.wav", 0644); },
      { "in.wav", "out.wav" },
      true,
      "cannot write __DIR__/out.wav: Permission denied" },
    { "OutputInAFolderOfAnotherUser",
      [] (Dir d)
      {
          makeFolder (d, "locked");
          setMode (d, "locked", 0755);
      },
      { "in.wav", "locked/out.wav" },
      true,
      "cannot write __DIR__/locked/out.wav: Permission denied" },
    { "UnreadableInput",
      [] (Dir d) { setMode (d, "in.wav", 0600); },
      { "in.wav", "out.wav" },
      true,
      "__DIR__/in.wav: cannot read it: Permission denied" },
    { "FolderAsInput",
      [] (Dir d) { makeFolder (d, "folder", true); },
      { "folder", "out.wav" },
      false,
      "__DIR__/folder: cannot read it: Is a directory" },
    { "FolderAsState",
      [] (Dir d) { makeFolder (d, "folder"); },
      { "--state", "folder", "in.wav", "out.wav" },
      false,
      "__DIR__/folder: cannot read it: Is a directory" },
    { "UnreadableState",
      [] (Dir d) { makeFileWithMode (d, "saved.state", 0600); },
      { "--state", "saved.state", "in.wav", "out.wav" },
      true,
      "__DIR__/saved.state: cannot read it: Permission denied" },
    { "EndlessState",
      [] (Dir) {},
      { "--state", "/dev/zero", "in.wav", "out.wav" },
      false,
      "/dev/zero: too large to be a saved Vacillo state" },
    { "InputBelowTheRates",
      [] (Dir d) { writeAtRate (d, "low.wav", 500.0); },
      { "low.wav", "out.wav" },
      false,
      "__DIR__/low.wav: its sample rate, 500 Hz, is outside the rates the effect runs at (1000 to 1000000 Hz)" },
    { "InputAboveTheRates",
      [] (Dir d) { writeAtRate (d, "high.wav", 2.0e6); },
      { "high.wav", "out.wav" },
      false,
      "__DIR__/high.wav: its sample rate, 2000000 Hz, is outside the rates the effect runs at" },
};

void PrintTo (const RefusalCase& refusalCase, std::ostream* stream) { *stream << refusalCase.name; }

std::string readFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

/** Every file below `folder` with its bytes, and every folder, to show that a run changed none. */
std::map<juce::String, std::string> snapshot (const juce::File& folder)
{
    std::map<juce::String, std::string> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        files[entry.getFile().getRelativePathFrom (folder)] =
            entry.isDirectory() ? std::string ("a folder") : readFile (entry.getFile());

    return files;
}
} // namespace

class RenderRefusalTest : public RenderFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P (RenderRefusalTest, RefusesWithTheSystemsReasonAndChangesNothing)
{
    const auto& refusal = GetParam();

    // Another user than root can only be had as root; a user of its own owns every file here.
    if (refusal.asAnotherUser && geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the renderer as a user who owns none of the files";

    writeSignal ("in.wav", 2);
    refusal.prepare (directory);
    const auto before = snapshot (directory);

    const auto run = refusal.asAnotherUser ? renderAsAnotherUser (refusal.arguments) : render (refusal.arguments);

    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.startsWith ("vacillo-render: ")) << run.output;
    EXPECT_TRUE (run.output.contains (juce::String (refusal.message).replace ("__DIR__", directory.getFullPathName())))
        << run.output;
    EXPECT_EQ (snapshot (directory), before);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderRefusalTest, ::testing::ValuesIn (refusalCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

using RenderReplaceTest = RenderFixture;

TEST_F (RenderReplaceTest, ReplacedFileKeepsItsPermissionsAndGroup)
{
    writeSignal ("in.wav", 2);
    const auto output = file ("out.wav");
    const auto path = output.getFullPathName().toRawUTF8();

    // The group where the user may set it: root may set any, others their own.
    const auto* audioGroup = getgrnam ("audio");
    const bool mayChangeGroup = geteuid() == 0 && audioGroup != nullptr;

    // Only the permission bits: a file of a render is never set-user-ID or set-group-ID.
    for (const auto& [mode, kept] : std::initializer_list<std::pair<mode_t, mode_t>> {
             { 0600, 0600 }, { 0640, 0640 }, { 0664, 0664 }, { 06755, 0755 } })
    {
        ASSERT_TRUE (output.replaceWithText ("an earlier render"));
        ASSERT_EQ (chmod (path, mode), 0);

        if (mayChangeGroup)
        {
            ASSERT_EQ (chown (path, (uid_t) -1, audioGroup->gr_gid), 0);
        }

        const auto run = render ({ "-q", "in.wav", "out.wav" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        struct stat info;
        ASSERT_EQ (stat (path, &info), 0);
        EXPECT_EQ (info.st_mode & 07777, kept);

        if (mayChangeGroup)
        {
            EXPECT_EQ (info.st_gid, audioGroup->gr_gid);
        }

        EXPECT_EQ (readAudio (output).getNumSamples(), numSamples);
    }
}
