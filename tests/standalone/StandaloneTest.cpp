#include "ChildProcess.h"
#include "FrameworkComplaints.h"
#include "TopLevelWindows.h"
#include "WaitUntil.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

// The built standalone application as a user runs it: from a terminal or a script, with or without a
// display, quit by the system's signals, with whatever its settings file holds. Each test gives it a home
// of its own and no JACK server to start.

using namespace std::chrono_literals;

namespace
{
std::string standalonePath()
{
    const char* path = std::getenv ("VACILLO_STANDALONE");
    return path != nullptr ? path : VACILLO_STANDALONE;
}

/** A saved state of the effect, as the framework's binary XML wrapper holds it. */
juce::String encodeState (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block.toBase64Encoding();
}

/** The effect's saved state in a settings file, or none. */
std::unique_ptr<juce::XmlElement> decodeState (const juce::String& base64)
{
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (base64))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

class StandaloneApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A random name, as CTest may run several of these tests at once.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("vacillo-standalone-test-" + juce::String::toHexString (juce::Random().nextInt64()));
        ASSERT_TRUE (home.createDirectory());
    }

    void TearDown() override
    {
        application.reset();

        // A checked build's application reports the framework's assertions and leaks only in its output.
        expectNoFrameworkComplaints (output() + errors(), "the application");

        if (HasFailure())
            std::cout << "--- the application's output ---\n" << output() << errors() << "\n";

        home.deleteRecursively();
        juce::File (logFile ("output")).deleteFile();
        juce::File (logFile ("errors")).deleteFile();
    }

    /** Starts the application with these arguments, with the test's display or with none; with a signal's
        name, with that signal ignored, as `nohup` starts a program. */
    void start (const std::vector<std::string>& arguments, bool withDisplay = true,
                const std::string& ignoredSignal = {})
    {
        std::vector<std::string> command { standalonePath() };
        command.insert (command.end(), arguments.begin(), arguments.end());

        if (! ignoredSignal.empty())
            command = ChildProcess::withSignalIgnored (ignoredSignal, command);

        ChildProcess::Environment environment { { "HOME", home.getFullPathName().toStdString() },
                                                { "JACK_NO_START_SERVER", "1" } };
        if (! withDisplay)
            environment.push_back ({ "DISPLAY", "" });

        application = std::make_unique<ChildProcess> (command, environment, logFile ("output"), SIGKILL, std::string(),
                                                      logFile ("errors"));
    }

    /** Starts the application and waits for its window. */
    void startAndWaitForTheWindow (const std::string& ignoredSignal = {})
    {
        start ({}, true, ignoredSignal);
        const TopLevelWindows windows;
        ASSERT_TRUE (waitUntil (60s, [&] { return windows.isShown ("Vacillo") || ! application->isRunning(); }));
        ASSERT_TRUE (application->isRunning()) << "the application quit";
    }

    /** The application's exit status, once it has ended. */
    int waitForExit()
    {
        const auto status = application->waitForExit (60s);
        EXPECT_TRUE (status.has_value()) << "the application has not quit";
        return status.value_or (-1);
    }

    juce::File settingsFile() const { return home.getChildFile (".config/Vacillo.settings"); }

    void writeSettings (const std::string& bytes) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        juce::FileOutputStream stream (settingsFile());
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (stream.write (bytes.data(), bytes.size()));
    }

    static std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    std::unique_ptr<juce::PropertiesFile> readSettings() const
    {
        juce::PropertiesFile::Options options;
        return std::make_unique<juce::PropertiesFile> (settingsFile(), options);
    }

    std::string logFile (const char* name) const
    {
        return home.getSiblingFile (home.getFileName() + "-" + name + ".log").getFullPathName().toStdString();
    }

    juce::String output() const { return juce::File (logFile ("output")).loadFileAsString(); }
    juce::String errors() const { return juce::File (logFile ("errors")).loadFileAsString(); }

    juce::File home;
    std::unique_ptr<ChildProcess> application;
};

struct CommandLineCase
{
    const char* name;
    std::vector<std::string> arguments;
    bool withDisplay;
    int status;
    const char* output; // on standard output
    const char* errors; // on standard error, a line of its own
};

void PrintTo (const CommandLineCase& commandLineCase, std::ostream* stream) { *stream << commandLineCase.name; }

const CommandLineCase commandLineCases[] = {
    { "Help", { "--help" }, false, 0, "Usage: vacillo [--help | --version]\n", "" },
    { "ShortHelp", { "-h" }, false, 0, "Usage: vacillo", "" },
    { "HelpWithADisplay", { "--help" }, true, 0, "Exit status:", "" },
    { "Version", { "--version" }, false, 0, "vacillo " JucePlugin_VersionString "\n", "" },
    { "NoDisplay", {}, false, 1, "", "vacillo: cannot open a display" },
    { "UnexpectedArgument", { "--wobble" }, true, 2, "", "vacillo: unexpected argument '--wobble' (see --help)" },
    { "HelpWithMore", { "--help", "extra" }, false, 2, "", "vacillo: unexpected argument '--help extra' (see --help)" },
    { "VersionAfterMore", { "--", "--version" }, false, 2, "", "vacillo: unexpected argument" },
};

class StandaloneCommandLineTest : public StandaloneApplicationTest, public testing::WithParamInterface<CommandLineCase>
{
};

TEST_P (StandaloneCommandLineTest, AnswersWithoutAWindowOrAnAudioDevice)
{
    const auto& commandLine = GetParam();
    start (commandLine.arguments, commandLine.withDisplay);

    EXPECT_EQ (waitForExit(), commandLine.status);
    EXPECT_TRUE (output().startsWith (commandLine.output) || output().contains (commandLine.output)) << output();

    if (*commandLine.errors == 0)
        EXPECT_EQ (errors(), "");
    else
        EXPECT_EQ (juce::StringArray::fromLines (errors().trimEnd()).size(), 1) << errors();

    EXPECT_TRUE (errors().startsWith (commandLine.errors)) << errors();

    // Nothing of the user's is written, nor any audio device opened.
    EXPECT_FALSE (home.getChildFile (".config").exists());
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneCommandLineTest, testing::ValuesIn (commandLineCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

TEST_F (StandaloneApplicationTest, AnswerThatCannotBeWrittenIsAFailure)
{
    application = std::make_unique<ChildProcess> (std::vector<std::string> { standalonePath(), "--help" },
                                                  ChildProcess::Environment { { "DISPLAY", "" } }, "/dev/full", SIGKILL,
                                                  std::string(), logFile ("errors"));
    EXPECT_EQ (waitForExit(), 1);
    EXPECT_TRUE (errors().startsWith ("vacillo: cannot write to standard output")) << errors();
}

TEST_F (StandaloneApplicationTest, AnswerToAClosedStandardOutputIsAFailure)
{
    // The framework's own files must not take the closed stream's place and receive the answer.
    application = std::make_unique<ChildProcess> (
        std::vector<std::string> { "sh", "-c", "exec \"$0\" --version >&-", standalonePath() },
        ChildProcess::Environment { { "DISPLAY", "" } }, logFile ("output"), SIGKILL, std::string(),
        logFile ("errors"));
    EXPECT_EQ (waitForExit(), 1);
    EXPECT_TRUE (errors().startsWith ("vacillo: cannot write to standard output")) << errors();
}

TEST_F (StandaloneApplicationTest, SettingsThatCannotBeSavedAreNoQuietSuccess)
{
    // Where the settings' folder should be, a file: nothing can be saved there.
    ASSERT_TRUE (home.getChildFile (".config").replaceWithText ("not a folder"));

    startAndWaitForTheWindow();
    ASSERT_TRUE (application->sendSignal (SIGTERM));
    EXPECT_EQ (waitForExit(), 128 + SIGTERM);
    EXPECT_TRUE (errors().contains ("vacillo: cannot save the settings in " + settingsFile().getFullPathName()))
        << errors();
}

class StandaloneSignalTest : public StandaloneApplicationTest, public testing::WithParamInterface<int>
{
};

TEST_P (StandaloneSignalTest, EndsWithItsStatusWhenItComesWhileStarting)
{
    // While it opens its audio devices (it has asked for a JACK server, which the test has none of): it quits
    // once it can, with the status for the signal, and is not simply killed in the midst of opening them.
    start ({});
    ASSERT_TRUE (waitUntil (
        60s,
        [&] { return (output() + errors()).contains ("jack server is not running") || ! application->isRunning(); }));
    ASSERT_TRUE (application->sendSignal (GetParam()));
    EXPECT_EQ (waitForExit(), 128 + GetParam());
    EXPECT_FALSE (application->wasKilledBySignal());
}

TEST_P (StandaloneSignalTest, QuitsAsItsCloseButtonDoesAndSavesTheSettings)
{
    // A first start: quit by the signal, the application saves the effect's state with its settings.
    startAndWaitForTheWindow();
    ASSERT_TRUE (application->sendSignal (GetParam()));
    EXPECT_EQ (waitForExit(), 128 + GetParam());

    const auto state = decodeState (readSettings()->getValue ("filterState"));
    ASSERT_NE (state, nullptr) << settingsFile().loadFileAsString();
    EXPECT_EQ (state->getNumChildElements(), (int) VacilloAudioProcessor().getParameters().size());

    // A value the effect holds otherwise than it was written (it snaps to the control's steps) is saved as
    // the effect holds it: what the user last heard.
    auto* speed = state->getChildByAttribute ("id", "pitch speed");
    ASSERT_NE (speed, nullptr);
    speed->setAttribute ("value", "4.6403");
    const auto settings = readSettings();
    settings->setValue ("filterState", encodeState (*state));
    ASSERT_TRUE (settings->save());

    startAndWaitForTheWindow();
    ASSERT_TRUE (application->sendSignal (GetParam()));
    EXPECT_EQ (waitForExit(), 128 + GetParam());

    const auto saved = decodeState (readSettings()->getValue ("filterState"));
    ASSERT_NE (saved, nullptr);
    const auto savedSpeed = saved->getChildByAttribute ("id", "pitch speed")->getStringAttribute ("value");
    EXPECT_NE (savedSpeed, "4.6403");
    EXPECT_NEAR (savedSpeed.getDoubleValue(), 4.64, 1.0e-6) << savedSpeed;
}

TEST_F (StandaloneApplicationTest, SignalIgnoredAtTheStartStaysIgnored)
{
    // Started as `nohup` starts it, the application stays open past a closed terminal.
    startAndWaitForTheWindow ("HUP");
    ASSERT_TRUE (application->sendSignal (SIGHUP));
    std::this_thread::sleep_for (1s); // ten times as long as it takes to notice a signal
    EXPECT_TRUE (application->isRunning());

    ASSERT_TRUE (application->sendSignal (SIGTERM));
    EXPECT_EQ (waitForExit(), 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneSignalTest, testing::Values (SIGTERM, SIGINT, SIGHUP),
                          [] (const auto& testParam) {
                              return std::string (testParam.param == SIGTERM  ? "SIGTERM"
                                                  : testParam.param == SIGINT ? "SIGINT"
                                                                              : "SIGHUP");
                          });

/** A settings file as a full disk, a crash or a hand edit leaves it. */
struct DamageCase
{
    const char* name;
    std::function<std::string()> make;
    bool isDamaged;
};

void PrintTo (const DamageCase& damageCase, std::ostream* stream) { *stream << damageCase.name; }

std::string wholeSettings (const std::string& mute)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"shouldMuteInput\" val=\"" + mute +
           "\"/>\n  <VALUE name=\"windowX\" val=\"10\"/>\n</PROPERTIES>\n";
}

std::string randomBytes()
{
    juce::Random random (7);
    std::string bytes;

    for (int i = 0; i < 4096; ++i)
        bytes += (char) random.nextInt (256);

    return bytes;
}

std::string deeplyNested()
{
    std::string text ("<PROPERTIES>");

    for (int i = 0; i < 50000; ++i)
        text += "<a>";

    return text;
}

std::string settingsWithState (const std::string& state)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"filterState\" val=\"" + state +
           "\"/>\n</PROPERTIES>\n";
}

const DamageCase damageCases[] = {
    { "Empty", [] { return std::string(); }, true },
    { "RandomBytes", randomBytes, true },
    { "CutOff", [] { return wholeSettings ("0").substr (0, 100); }, true },
    { "NestedFiftyThousandDeep", deeplyNested, true },
    { "AnotherFile", [] { return std::string ("<?xml version=\"1.0\"?>\n<playlist/>\n"); }, true },
    { "StateOfAnImpossibleSize", [] { return settingsWithState ("999999999999.VMjLgLV"); }, true },
    { "StateThatIsNoBase64", [] { return settingsWithState ("12.!!!!"); }, true },
    { "StateTheEffectRefuses", [] { return settingsWithState (encodeState (juce::XmlElement ("FOO")).toStdString()); },
      true },
    { "MuteGivenTwice",
      []
      {
          auto text = wholeSettings ("1");
          return text.insert (text.find ("</PROPERTIES>"), "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n");
      },
      true },
    { "GarbageForTheMute", [] { return wholeSettings ("banana"); }, false },
};

class StandaloneSettingsTest : public StandaloneApplicationTest, public testing::WithParamInterface<DamageCase>
{
};

TEST_P (StandaloneSettingsTest, StartsWithDefaultsAndKeepsTheDamagedFile)
{
    const auto original = GetParam().make();
    writeSettings (original);

    startAndWaitForTheWindow();
    ASSERT_TRUE (application->sendSignal (SIGTERM));
    EXPECT_EQ (waitForExit(), 128 + SIGTERM);

    const auto kept = settingsFile().getSiblingFile ("Vacillo.settings.damaged");

    if (GetParam().isDamaged)
    {
        ASSERT_TRUE (kept.existsAsFile());
        EXPECT_EQ (readBytes (kept), original);
        EXPECT_EQ (errors().indexOf ("cannot be used"), errors().lastIndexOf ("cannot be used")) << errors();
        EXPECT_TRUE (
            errors().contains ("vacillo: the settings in " + settingsFile().getFullPathName() + " cannot be used ("))
            << errors();
    }
    else
    {
        EXPECT_FALSE (kept.exists());
    }

    // What the application saved reads back, and the guard against feedback stays on: only a plain "no"
    // turns it off.
    const auto settings = readSettings();
    EXPECT_TRUE (decodeState (settings->getValue ("filterState")) != nullptr) << settingsFile().loadFileAsString();
    EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput", true));
}

TEST_F (StandaloneApplicationTest, PipeForSettingsIsSetAsideNotWaitedFor)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_EQ (mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0666), 0);

    startAndWaitForTheWindow();
    ASSERT_TRUE (application->sendSignal (SIGTERM));
    EXPECT_EQ (waitForExit(), 128 + SIGTERM);
    EXPECT_TRUE (errors().contains ("(it is not a regular file)")) << errors();
    EXPECT_TRUE (settingsFile().getSiblingFile ("Vacillo.settings.damaged").exists());
}

INSTANTIATE_TEST_SUITE_P (Files, StandaloneSettingsTest, testing::ValuesIn (damageCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
