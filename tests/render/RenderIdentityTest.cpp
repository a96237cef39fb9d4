#include "RenderFixture.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

// Whatever path names a file the renderer reads, no file it writes may be that file: the run is refused as
// wrong usage before anything is read or written, and the original keeps its bytes.

namespace
{
struct IdentityCase
{
    const char* name;
    juce::StringArray arguments; // in a scratch folder holding in/a.wav, in/b.wav, out/ and the links below
};

// Links as users have them: to the input's folder, to the folder above it, to the input itself.
//   alias -> in, up -> . , link.wav -> in/a.wav, hard.wav (a hard link of in/a.wav), deep/x -> in
const IdentityCase identityCases[] = {
    { "Plain", { "in/a.wav", "in/a.wav" } },
    { "Relative", { "in/a.wav", "./in/../in/a.wav" } },
    { "AbsoluteAndRelative", { "in/a.wav", "__ROOT__/in/a.wav" } },
    { "LinkToTheFolder", { "in/a.wav", "alias/a.wav" } },
    { "LinkAboveTheFolder", { "in/a.wav", "up/up/in/a.wav" } },
    { "DotDotAfterALink", { "in/a.wav", "deep/x/../in/a.wav" } }, // deep/x is in, so deep/x/.. is the top
    { "LinkGivenToOutputFolder", { "in/a.wav", "-o", "alias" } },
    { "LinkAboveGivenToOutputFolder", { "in/a.wav", "-o", "up/in" } },
    { "InputIsALinkToTheOutput", { "link.wav", "in/a.wav" } },
    { "OutputIsALinkToTheInput", { "in/a.wav", "link.wav" } },
    { "HardLink", { "in/a.wav", "hard.wav" } },
    { "BatchWritesOverItsSecondInput", { "in/b.wav", "in/a.wav", "-o", "alias" } },
    { "BatchOutputsCollide", { "in/a.wav", "alias/../in/b.wav", "out/a.wav", "-o", "out" } },
    { "BatchOutputsCollideThroughLinks", { "in/a.wav", "deep/x/a.wav", "-o", "out" } },
    { "SavedStateOverTheInput", { "--save-state", "alias/b.wav", "in/b.wav", "out/b.wav" } },
    { "SavedStateOverTheOutput", { "--save-state", "out/new.wav", "in/b.wav", "up/out/new.wav" } },
    { "PlotOverTheSavedState",
      { "--plot", "out/new.png", "--save-state", "up/out/../out/new.png", "in/a.wav", "x.wav" } },
    { "StateReadIsTheOutput", { "--state", "alias/a.wav", "in/b.wav", "in/a.wav" } },
};

void PrintTo (const IdentityCase& identityCase, std::ostream* stream) { *stream << identityCase.name; }
} // namespace

class RenderIdentityTest : public RenderFixture, public ::testing::WithParamInterface<IdentityCase>
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE (file ("in").createDirectory().wasOk());
        ASSERT_TRUE (file ("out").createDirectory().wasOk());
        ASSERT_TRUE (file ("deep").createDirectory().wasOk());
        writeSignal ("in/a.wav", 2);
        writeSignal ("in/b.wav", 1);

        link ("in", "alias");
        link (".", "up");
        link ("../in", "deep/x");
        link ("in/a.wav", "link.wav");
        ASSERT_EQ (
            ::link (file ("in/a.wav").getFullPathName().toRawUTF8(), file ("hard.wav").getFullPathName().toRawUTF8()),
            0);
    }

    void link (const char* target, const char* name) const
    {
        ASSERT_EQ (::symlink (target, file (name).getFullPathName().toRawUTF8()), 0) << name;
    }
};

TEST_P (RenderIdentityTest, RefusesBeforeAnythingIsReadOrWritten)
{
    auto arguments = GetParam().arguments;

    for (auto& argument : arguments)
        argument = argument.replace ("__ROOT__", directory.getFullPathName());

    const auto before = listFiles (directory);
    const auto originals = { readBytes (file ("in/a.wav")), readBytes (file ("in/b.wav")) };

    const auto run = render (arguments);

    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains ("are the same file")) << run.output;
    EXPECT_EQ (std::vector<juce::MemoryBlock> ({ readBytes (file ("in/a.wav")), readBytes (file ("in/b.wav")) }),
               std::vector<juce::MemoryBlock> (originals));
    EXPECT_EQ (listFiles (directory), before);
}

INSTANTIATE_TEST_SUITE_P (Paths, RenderIdentityTest, ::testing::ValuesIn (identityCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

using RenderPathTest = RenderFixture;

TEST_F (RenderPathTest, DotDotAfterALinkLeadsWhereTheShellsWould)
{
    // elsewhere/sub/in.wav, reached as link/../in.wav with link -> elsewhere/sub/deeper: the file the shell
    // opens, not ./in.wav, which a spelling of the path would name.
    ASSERT_TRUE (file ("elsewhere/sub/deeper").createDirectory().wasOk());
    writeSignal ("elsewhere/sub/in.wav", 2);
    file ("in.wav").replaceWithText ("not audio");
    ASSERT_EQ (::symlink ("elsewhere/sub/deeper", file ("link").getFullPathName().toRawUTF8()), 0);

    const auto run = render ({ "-q", "link/../in.wav", "link/../out.wav" });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (file ("elsewhere/sub/out.wav").existsAsFile());
    EXPECT_FALSE (file ("out.wav").exists());
}

TEST_F (RenderPathTest, OutputsThroughABindMountAreTheSameFile)
{
    // The same folder mounted a second time: the same files under other paths, none of them a link.
    writeSignal ("in.wav", 2);
    ASSERT_TRUE (file ("folder").createDirectory().wasOk());
    ASSERT_TRUE (file ("mounted").createDirectory().wasOk());

    if (::mount (file ("folder").getFullPathName().toRawUTF8(), file ("mounted").getFullPathName().toRawUTF8(), nullptr,
                 MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a folder here: " << strerror (errno);

    const auto run = render ({ "-q", "in.wav", "folder/new.wav", "--save-state", "mounted/new.wav" });
    ::umount (file ("mounted").getFullPathName().toRawUTF8());

    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains ("are the same file")) << run.output;
    EXPECT_FALSE (file ("folder/new.wav").exists());
}

TEST_F (RenderPathTest, OutputThatIsALinkIsWrittenWhereItLeads)
{
    // As cp writes through a link: the link stays, and the file it leads to is the render, made if need be.
    writeSignal ("in.wav", 2);
    file ("target.wav").replaceWithText ("an earlier render");
    ASSERT_EQ (::symlink ("target.wav", file ("link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("made.wav", file ("dangling.wav").getFullPathName().toRawUTF8()), 0);

    for (const auto* output : { "link.wav", "dangling.wav" })
    {
        const auto run = render ({ "-q", "in.wav", output });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (file (output).isSymbolicLink()) << output;
    }

    EXPECT_EQ (readAudio (file ("target.wav")).getNumSamples(), numSamples);
    EXPECT_EQ (readAudio (file ("made.wav")).getNumSamples(), numSamples);
}
