#include "StandaloneApplication.h"

#include "StandaloneSettings.h"

#include "ExitStatus.h"
#include "QuitSignals.h"
#include "StandardAnswer.h"
#include "StandardStreams.h"

#include <iostream>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#endif

namespace
{
// From the program's very start, before the framework puts a handler of its own on SIGINT, until the
// application's handler takes them: none is lost, and none quits without its status.
[[maybe_unused]] const bool quitSignalsHeld = (QuitSignals::hold(), true);

// Before the framework opens files of its own, one of which would take a closed standard output's place.
[[maybe_unused]] const bool standardStreamsOpen = (StandardStreams::keepOpen(), true);

constexpr int signalCheckIntervalMs = 100;
} // namespace

StandaloneApplication::StandaloneApplication()
{
    appProperties.setStorageParameters (StandaloneSettings::getOptions());

    // While the application starts, the message thread may be waiting on a display that never answers: a
    // second signal then ends it at once. (The first is answered once the window is open, as the window opens
    // the audio devices, and a process ended in the midst of that can leave JACK's shared metadata locked.)
    QuitSignals::setSecondEndsAtOnce (true);
    QuitSignals::catchThem (true);
}

const juce::String StandaloneApplication::getApplicationName() { return JucePlugin_Name; }
const juce::String StandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool StandaloneApplication::moreThanOneInstanceAllowed() { return true; }
void StandaloneApplication::anotherInstanceStarted (const juce::String&) {}

void StandaloneApplication::initialise (const juce::String&)
{
    if (answerCommandLine (getCommandLineParameterArray()))
        return;

    if (! canOpenDisplay())
    {
        // One line, whatever the variable holds.
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        std::cerr << "vacillo: cannot open a display; the application needs an X11 display (DISPLAY is '"
                  << display.replaceCharacters ("\r\n\t", "   ") << "')" << std::endl;
        quitWith (ExitStatus::failure);
        return;
    }

    // A signal that came while starting: no window to open, nothing changed to save.
    if (const auto signal = QuitSignals::getSignal(); signal != 0)
    {
        quitWith (ExitStatus::forSignal (signal));
        return;
    }

    openWindow();
    QuitSignals::setSecondEndsAtOnce (false);
    startTimer (signalCheckIntervalMs);
}

bool StandaloneApplication::answerCommandLine (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    const auto& argument = arguments[0];

    if (arguments.size() > 1 || (argument != "--help" && argument != "-h" && argument != "--version"))
    {
        std::cerr << "vacillo: unexpected argument '" << arguments.joinIntoString (" ") << "' (see --help)"
                  << std::endl;
        quitWith (ExitStatus::wrongUsage);
        return true;
    }

    const auto answer = argument == "--version" ? "vacillo " + getApplicationVersion() + "\n" : getHelp();
    quitWith (answerOnStandardOutput ("vacillo", answer.toStdString()));
    return true;
}

void StandaloneApplication::quitWith (int exitCode)
{
    setApplicationReturnValue (exitCode);
    quit();
}

void StandaloneApplication::openWindow()
{
    const auto settingsFile = StandaloneSettings::getOptions().getDefaultFile();
    const auto problem = StandaloneSettings::setAsideIfDamaged (settingsFile);
    auto* settings = appProperties.getUserSettings();
    StandaloneSettings::keepInputMutedUnlessTurnedOff (*settings);

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
        false);
    mainWindow->setVisible (true);

    if (problem.isNotEmpty())
    {
        std::cerr << "vacillo: " << problem << std::endl;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                                problem.substring (0, 1).toUpperCase() + problem.substring (1) + ".");
    }
}

void StandaloneApplication::shutdown()
{
    mainWindow = nullptr;

    // Settings that could not be saved end the application as a failure, unless a signal's status stands.
    if (! appProperties.saveIfNeeded())
    {
        std::cerr << "vacillo: cannot save the settings in "
                  << StandaloneSettings::getOptions().getDefaultFile().getFullPathName() << std::endl;

        if (getApplicationReturnValue() == ExitStatus::success)
            setApplicationReturnValue (ExitStatus::failure);
    }
}

void StandaloneApplication::systemRequestedQuit()
{
    // As the close button does: the effect's state is saved with the settings.
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (signalCheckIntervalMs,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
        return;
    }

    quit();
}

void StandaloneApplication::timerCallback()
{
    if (const auto signal = QuitSignals::getSignal(); signal != 0)
    {
        stopTimer();
        setApplicationReturnValue (ExitStatus::forSignal (signal));
        systemRequestedQuit();
    }
}

juce::String StandaloneApplication::getHelp()
{
    return "Usage: vacillo [--help | --version]\n\n"
           "Runs the Vacillo effect on its own, between the audio input and output of ALSA or of a JACK graph\n"
           "(choose under Options, Audio/MIDI Settings). The input stays muted, against feedback from a\n"
           "microphone, until \"Mute audio input\" is turned off there. The settings and the effect's state are\n"
           "kept in " +
           StandaloneSettings::describeFile() +
           " when the application quits.\n\n"
           "  -h, --help     show this help\n"
           "  --version      show the version\n\n"
           "SIGTERM, SIGINT (Ctrl-C) and SIGHUP quit it as its close button does.\n\n"
           "Exit status: 0 when quit, 1 without a display or when the settings or this answer cannot be written,\n"
           "2 wrong usage, 128 + N when quit by signal N.\n";
}

bool StandaloneApplication::canOpenDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework draws with X11 (through XWayland under Wayland), and would crash without a display.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
        return true;
    }

    return false;
#else
    return true;
#endif
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApplication(); }
