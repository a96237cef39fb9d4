/*
 * Runs the renderer where it has to fail and checks its exit status, what it says on standard
 * error and that it leaves the directory as it was. A table of command lines drives most of this:
 * the set-up writes the inputs and states they name, lists the directory, and the test compares
 * that listing with one made after the run. Two further tests cover an output that already exists
 * and answers that standard output cannot take.
 */
#include "RenderFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct ErrorCase
{
    const char* name;
    juce::StringArray arguments;
    int exitCode;
    const char* message; // a part of what standard error must say
};

// Status 2 means the command line was refused, including paths the system cannot reach; 1 means a
// file could not be read, used or written. The block size 65537 is one above the largest accepted.
// "./input.wav" spells the input differently, so comparing the two as text would not find them the
// same.
const ErrorCase errorCases[] = {
    { "OutOfRange",
      { "--pitch-amount", "100.5", "input.wav", "out.wav" },
      2,
      "--pitch-amount: 100.5 is out of range (0 to 100 %)" },
    { "BelowRange",
      { "--dynamics-speed", "0.05", "input.wav", "out.wav" },
      2,
      "--dynamics-speed: 0.05 is out of range (0.1 to 20 Hz)" },
    { "NotANumber", { "--pitch-speed", "fast", "input.wav", "out.wav" }, 2, "--pitch-speed: 'fast' is not a number" },
    { "BadBlockSize", { "--block-size", "65537", "input.wav", "out.wav" }, 2, "--block-size" },
    { "UnknownOption", { "--wobble", "3", "input.wav", "out.wav" }, 2, "not expected: --wobble" },
    { "MissingOutput", { "input.wav" }, 2, "expected INPUT and OUTPUT" },
    { "UnknownOutputType", { "input.wav", "out.mp3" }, 2, "out.mp3" },
    { "NoSuchDepth", { "--bits", "32", "input.wav", "out.flac" }, 2, "--bits" },
    { "OutputIsInput", { "input.wav", "./input.wav" }, 2, "same file" },
    { "NoSuchDither", { "--dither", "maybe", "input.wav", "out.wav" }, 2, "--dither: maybe not in {tpdf,none}" },
    { "NoSuchFolder", { "input.wav", "-o", "missing" }, 2, "--output-folder: Directory does not exist: missing" },
    { "FlagWithAValue", { "--quiet=yes", "input.wav", "out.wav" }, 2, "quiet was given a disallowed flag override" },
    { "DemoIntoAFolder", { "--demo", "-o", "." }, 2, "--demo" },
    { "PlotOfSeveralInputs", { "input.wav", "three.wav", "-o", "." }, 2, "--plot draws one render" },
    { "MissingInput", { "missing.wav", "out.wav" }, 1, "missing.wav: cannot read it: No such file or directory" },
    { "InputNotAudio", { "notes.txt", "out.wav" }, 1, "notes.txt: cannot read it as audio" },
    { "UnwritableOutput", { "input.wav", "no-such-directory/out.wav" }, 1, "cannot write" },
    // The system reaches no file by these, though a path that dropped the ".." or the slash would.
    { "InputAboveAMissingFolder",
      { "missing/../input.wav", "out.wav" },
      2,
      "cannot reach missing/../input.wav: No such file or directory" },
    { "SlashAfterAnInputsName", { "input.wav/", "out.wav" }, 2, "cannot reach input.wav/: Not a directory" },
    { "SlashAfterAnOutputsName", { "input.wav", "out.wav/" }, 2, "cannot reach out.wav/: No such file or directory" },
    { "StateAboveAMissingFolder",
      { "--state", "missing/../notes.txt", "input.wav", "out.wav" },
      2,
      "--state: cannot reach missing/../notes.txt: No such file or directory" },
    { "ThreeChannels", { "three.wav", "out.wav" }, 1, "three.wav: has 3 channels" },
    { "StateNotAState", { "--state", "notes.txt", "input.wav", "out.wav" }, 1, "notes.txt: not a saved Vacillo state" },
    { "StateOfAnotherKind",
      { "--state", "other.state", "input.wav", "out.wav" },
      1,
      "other.state: not a saved Vacillo state" },
    { "MissingState",
      { "--state", "missing.state", "input.wav", "out.wav" },
      1,
      "missing.state: cannot read it: No such file or directory" },
    { "StateRefused",
      { "--state", "refused.state", "input.wav", "out.wav" },
      1,
      "refused.state: not a saved Vacillo state: parameter 'pitch amount' has the value 'nan'" },
};

// GoogleTest finds this by the argument's type, so it stays in the same namespace; without it a
// failure would print the struct's raw bytes.
void PrintTo (const ErrorCase& errorCase, std::ostream* stream) { *stream << errorCase.name; }
} // namespace

class RenderErrorTest : public RenderFixture, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        writeSignal ("input.wav", 2);
        writeSignal ("three.wav", 3);
        file ("notes.txt").replaceWithText ("not audio, not a state");

        // Well-formed state blocks that the processor refuses silently: another root, a value that is no number.
        writeState ("other.state", juce::XmlElement ("SETTINGS"));
        // The root and the id are ones the processor knows, so the value alone causes the refusal,
        // and the message can name the parameter.
        juce::XmlElement refused ("PARAMETERS");
        // Owned by its parent element, so it is not deleted here.
        auto* child = refused.createNewChildElement ("PARAM");
        child->setAttribute ("id", "pitch amount");
        child->setAttribute ("value", "nan");
        writeState ("refused.state", refused);

        // Taken last: a file written after this would look like one the run had left.
        filesBefore = listFiles (directory);
    }

    // Wraps the XML in JUCE's binary form for plugin states, so these files are refused for their
    // content, whereas notes.txt already fails on its form.
    void writeState (const juce::String& name, const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        file (name).replaceWithData (block.getData(), block.getSize());
    }

    juce::StringArray filesBefore;
};

TEST_P (RenderErrorTest, ExitsWithItsCodeAndMessageAndWritesNothing)
{
    const auto& errorCase = GetParam();
    auto arguments = errorCase.arguments;
    // Gives each failing run two more files it could wrongly leave. PlotOfSeveralInputs depends on
    // this too: its own arguments hold no --plot.
    arguments.addArray ({ "--plot", "plot.png", "--save-state", "saved.state" });

    const auto run = render (arguments);

    EXPECT_EQ (run.exitCode, errorCase.exitCode) << run.output;
    EXPECT_TRUE (run.output.startsWith ("vacillo-render: ")) << run.output;
    EXPECT_TRUE (run.output.contains (errorCase.message)) << run.output;
    // This compares names only; RenderReplaceTest checks that an existing file keeps its content.
    EXPECT_EQ (listFiles (directory), filesBefore);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderErrorTest, ::testing::ValuesIn (errorCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

using RenderReplaceTest = RenderFixture;

TEST_F (RenderReplaceTest, FailedRenderLeavesAnExistingOutputAlone)
{
    writeSignal ("three.wav", 3);
    file ("out.wav").replaceWithText ("an earlier render");

    // The three channels make the render fail although the output's path is a good one.
    const auto run = render ({ "three.wav", "out.wav" });

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    // The two are three.wav and out.wav; a temporary file left behind would be a third.
    EXPECT_EQ (directory.getNumberOfChildFiles (juce::File::findFiles), 2);
}

class RenderAnswerTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P (RenderAnswerTest, AnswerThatCannotBeWrittenIsAFailure)
{
    // Standard output on a full disk, or closed: the answer is not given, and the status says so.
    juce::ChildProcess process;
    // The shell is needed for the redirection in the parameter. The executable's path arrives as
    // $0, so spaces in it need no escaping, and exec puts the renderer in the shell's place, so
    // the status read below is its own. Only standard error is piped back.
    ASSERT_TRUE (process.start (
        juce::StringArray { "sh", "-c", juce::String ("exec \"$0\" ") + GetParam(), VACILLO_RENDER_EXECUTABLE },
        juce::ChildProcess::wantStdErr));
    // Read to its end before the wait, so that the child cannot block on a full pipe.
    const auto errors = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    EXPECT_EQ (process.getExitCode(), 1u) << errors;
    EXPECT_TRUE (errors.contains ("vacillo-render: cannot write to standard output")) << errors;
}

// Writes to /dev/full fail for want of space, while ">&-" starts the program without a standard
// output.
INSTANTIATE_TEST_SUITE_P (Redirections, RenderAnswerTest,
                          ::testing::Values ("--help >/dev/full", "--version >/dev/full", "--help >&-",
                                             "--version >&-"));
